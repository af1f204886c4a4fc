// The rules of the servo curve dialog without the windows: the servo list's rows and cells and
// what their edits change, the curve list and curve selection, the gyro links, the curve
// editor (transforms, hit test, mouse, keys, buttons, position texts) and the servo
// synchronisation. Everything edits the application's working receiver image and dynamic data
// in place and commits through its change notifications; the dialog draws and forwards.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "pages/servo/servomatrixmodel.h"

class CVorlantaApp;
struct ServoConfig;
struct MSServoEntry;
struct GyroLink;

// Value items of the curve list that are no curve slot.
constexpr int kItemGyroBAlt = 32762;
constexpr int kItemGyroAAlt = 32763;
constexpr int kItemFixedValue = 32764;
constexpr int kItemUpperLimit = 32765;
constexpr int kItemLowerLimit = 32766;
// Markers, values of the selected point besides 0..32.
constexpr int kMarkerMsLower = 32764;
constexpr int kMarkerMsUpper = 32765;
constexpr int kMarkerServoFailsafe = 32766;
constexpr int kMarkerChannelFailsafe = 32767;
constexpr int kCurveMargin = 24;
constexpr int kHitDistance = 8;

// Virtual key codes the editor understands.
constexpr unsigned VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28;
constexpr unsigned kKeyRepeatFlag = 0x4000;

// An i16 field of the image, wherever it lies (packed fields sit at odd offsets).
class FieldRef {
public:
    FieldRef() = default;
    explicit FieldRef(void* field) : m_p(static_cast<uint8_t*>(field)) {}
    explicit operator bool() const { return m_p != nullptr; }
    int16_t Get() const {
        int16_t v;
        std::memcpy(&v, m_p, 2);
        return v;
    }
    void Set(int16_t v) const { std::memcpy(m_p, &v, 2); }

private:
    uint8_t* m_p = nullptr;
};

struct SelectedValue {
    FieldRef field;  // none when the selection has no field
    int16_t Min = 0, Max = 0;
    bool bHorizontal = true;  // the value lies on the output axis
};

struct CurveRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

// What the graph draws beneath the curves, in graph pixels.
struct GridLine {
    bool horizontal = true;  // across the whole client width at pos = y, else at pos = x
    int pos = 0;
    bool centre = false;     // at 0 or 2048: the grid-centre pen
};

struct AxisLabel {
    std::string text;
    int x = 0, y = 0;
    bool rightAligned = false;  // x is where the text ends
};

// A caption in the graph's margins and the room its text takes; a turned caption reads
// upwards. Live positions run through the margins and pass beneath the captions.
struct MarginCaption {
    int phrase = 0;
    CurveRect rect;
    bool turned = false;
};

// One cell of the servo list.
struct ServoListCell {
    enum Kind { Empty, Text, Combo, Check } kind = Empty;
    std::string text;
    std::vector<std::string> choices;
    int choice = 0;
    int check = 0;

    static ServoListCell MakeText(std::string t) { return {Text, std::move(t), {}, 0, 0}; }
    static ServoListCell MakeCheck(bool on) { return {Check, {}, {}, 0, on ? 1 : 0}; }
    static ServoListCell MakeCombo(const std::vector<std::string>& list, int sel) {
        return {Combo, sel >= 0 && sel < int(list.size()) ? list[sel] : std::string(), list, sel, 0};
    }
};

struct ServoListRow {
    int output = 0;  // item data: servo 0..29 or gyro input 30..37
    int slot = -1;   // the servo's input slot of the row's channel
    ServoListCell cells[8];
    std::vector<uint8_t> groupCodes;  // of the column 1 combo, in its order
};

struct MultiSwitchOption {
    std::string text;
    uint8_t kind = 0xFF, sub = 0, index = 0;
};

struct CurveListEntry {
    std::string text;
    int item = 0;
};

struct ComboEntry {
    std::string text;
    uint32_t data = 0;
};

// One gyro link's controls (A or B).
struct GyroControls {
    bool gyroEnabled = false, modeEnabled = false, reverseEnabled = false, altEnabled = false, altSourceEnabled = false;
    bool reverse = false, alt = false;
    std::vector<ComboEntry> gyros, modes, altSources;
    int gyroSel = -1, modeSel = -1, altSourceSel = -1;
};

// The sliders' ends: 5000 mA and 25 % in setup units.
constexpr int kSyncCurrentMax = 500, kSyncDistanceMax = 256;

// What the synchronisation box shows.
struct SyncControls {
    bool possible = false;
    int currentPos = 0, distancePos = 0;
    std::string currentText, distanceText;
    std::vector<ComboEntry> presets;
    int presetSel = 0;
};

class ServoCurveModel {
public:
    explicit ServoCurveModel(CVorlantaApp& app);

    // Counts from the receiver type, clamped to the image's records.
    int ServoCount() const;
    int SlotsPerServo() const;
    int CurveCount() const;
    bool IsCurveSlot(int item) const { return item >= 0 && item < CurveCount(); }
    bool IsCurveSelected() const { return IsCurveSlot(m_nCurveItem); }
    bool IsMember(int output) const;  // a synchronised member (0x40 without 0x80)
    bool IsMaster(int output) const;
    int FindInputSlot(int output, int channel) const;

    void SetServoAndChannel(int output, int channel);
    // The setup takes edits while the receiver is connected or a model is open to hold them,
    // as the matrix does. Without either, as while the receiver is away, an edit would reach
    // nothing and be lost when the receiver is read again: every edit below is refused.
    bool CanWrite() const { return m_names.IsActive(); }
    // The live positions come from the receiver: without it they are not drawn.
    bool ShowsLiveValues() const;

    // Option tables.
    void BuildMultiSwitchOptions();
    void BuildRateTexts();
    const std::vector<MultiSwitchOption>& MultiSwitchOptions() const { return m_MsOptions; }

    // The servo list: rows for channel c; the index of m_nOutput's first row, or -1.
    int FillServoList(int channel);
    const std::vector<ServoListRow>& Rows() const { return m_Rows; }
    // The user's edits of a list cell; true when the image changed (commit and refill follow).
    bool OnCheckboxClicked(int row, int column, bool checked);
    bool OnComboSelection(int row, int column, const std::string& text);
    void SelectOutput(int output) { m_nOutput = output; }

    // The curve list of the selected output; the index of the selected entry, or -1.
    int BuildCurveList(std::vector<CurveListEntry>& entries) const;
    // The curve selection: item, user channel, curve kind, nearest set point, move mode off.
    void SelectCurve(int item);
    bool CanEditCurve() const;      // buttons 1095, 1080, 1096 (reset 1081 follows CanWrite)
    bool CanTakeFailsafe() const;   // button 1082

    // Gyro links (link 0 = A, 1 = B).
    GyroControls GetGyroControls(int link) const;
    void OnGyroSelected(int link, uint32_t gyro);
    void OnGyroMode(int link, uint32_t mode);
    void OnGyroReverse(int link, bool on);
    void OnGyroAlternate(int link, bool on);
    void OnGyroAltSource(int link, uint32_t source);

    // The curve editor; the graph's client size is set by the dialog before every use.
    void SetClientSize(int width, int height);
    CurveRect Client() const { return m_Client; }
    CurveRect Graph() const;
    bool GraphUsable() const;
    int OutputToY(int v) const;
    int YToOutput(int y) const;
    int InputToX(int v) const;
    int XToInput(int x) const;
    SelectedValue GetSelectedValue() const;
    // The field of a value item (32762..32766) of the edited output.
    SelectedValue ValueItem(int item) const;
    // Marker position in graph pixels; false when the marker is not shown.
    bool MarkerPosition(int id, int& x, int& y) const;
    // A curve-unit rectangle in pixels (normalised first).
    CurveRect CurveToPixel(int in1, int out1, int in2, int out2) const;
    // The normal area of the selected curve's kind, in pixels.
    CurveRect NormalArea() const;
    // Grid lines for the steps of the style (a step of 0 or less draws no lines that way).
    std::vector<GridLine> GridLines(int stepH, int stepV) const;
    std::vector<AxisLabel> AxisLabels() const;
    // The captions below and left of the graph and, but for a synchronised servo's curve, above
    // and right of it. textWidth measures a phrase in the font of its caption (the turned one
    // for left and right); height and turnedHeight are the two fonts' text heights.
    std::vector<MarginCaption> MarginCaptions(const std::function<int(int phrase, bool turned)>& textWidth, int height,
                                              int turnedHeight) const;
    bool HitTestCurvePoint(bool bAll, int x, int y, uint16_t& id) const;
    // Mouse and keys; true when something was hit or changed (the dialog redraws).
    bool OnLButtonDown(int x, int y);
    void OnLButtonUp() { m_bDragging = false; }
    void OnMouseMove(int x, int y);
    void OnCurveKeyDown(unsigned nChar, unsigned nRepCnt, unsigned nFlags);
    bool OnRButtonDown(int x, int y);
    void OnMoveCurve(bool on) { m_bMoveCurve = on; }
    void OnMirrorInput();
    void OnMirrorOutput();
    void OnResetCurve();
    void OnTakeFailsafe();
    void GetPositionTexts(std::string& x, std::string& y) const;

    // Synchronisation.
    bool SyncPossible() const;
    bool SyncBoxActive() const;
    SyncControls InitSync();
    // The limits the receiver holds beyond the sliders' reach, as the box tells them; empty
    // when both lie within.
    std::string SyncBeyondText() const;
    void OnSyncPreset(uint32_t row, int& currentPos, int& distancePos);  // the user's pick: writes both
    void OnCurrentLimit(int position);
    void OnDistanceLimit(int position);
    std::string CurrentLimitText(int position) const;
    std::string DistanceLimitText(int position) const;
    std::string SyncTitle() const;
    // The group number to send, or -1 when no run may start.
    int SyncType() const;
    // The run's end test: true at the first tick at least 1500 ms after the start with the
    // receiver idle, or at once when the receiver has gone.
    bool SyncEnded(uint64_t nowMs, uint64_t startMs) const;
    void OnSyncReset();

    // Editor state.
    int m_nOutput = 0;
    int m_nChannel = 0;
    int m_nCurveChannel = 255;
    int m_nCurveItem = -1;
    int m_nSelPoint = 16;
    bool m_bMoveCurve = false;
    bool m_bDragging = false;
    bool m_bSyncCurve = false, m_bHLCurve = false, m_bSensCurve = false;
    bool m_bChannelInput = false;
    bool m_bFixedValueInput = false;

    std::vector<std::string> m_FrameRateTexts, m_SpeedTexts;

private:
    ServoConfig* Servo(int output) const;  // null beyond the image's 32 records
    std::string Phrase(int id) const;
    bool OptionInUse(const MultiSwitchOption& option) const;
    // A gyro link of the edited servo that may be edited now, or none.
    GyroLink* EditedGyroLink(int link) const;
    // The group of the synchronisation box's title: a member that could be synchronised.
    bool SyncBoxShowsGroup() const;
    void CommitBoth();
    void AfterCurveEdit();

    CVorlantaApp& m_app;
    ServoMatrixModel m_names;
    std::vector<MultiSwitchOption> m_MsOptions;
    std::vector<ServoListRow> m_Rows;
    CurveRect m_Client;
};

// The order of the group combo, {code, phrase}.
struct GroupOption {
    uint8_t code;
    int phrase;
};
extern const GroupOption kGroupOptions[21];

// The servo list's columns whose cells are only check boxes: their headings take two lines
// where they can break, so that the columns need no more width than the boxes.
inline constexpr int kServoListCheckColumns[] = {2, 4, 6};
// A heading broken into two lines at the blank or hyphen nearest its middle (a hyphen stays
// at the end of the first line); as it is when it has neither.
std::string TwoLineHeading(const std::string& heading);
