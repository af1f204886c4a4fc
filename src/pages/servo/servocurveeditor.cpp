// The curve editor half of the servo curve dialog's rules: coordinates, hit test, mouse,
// keys, buttons and the position texts.
#include <algorithm>
#include <cstddef>

#include "app/vorlantaapp.h"
#include "pages/servo/servocurvemodel.h"
#include "platform/format.h"
#include "setup/defaultsetup.h"

namespace {

// Point mask that OnResetCurve writes after copying the sync, sensitivity or servo default; the HL
// default keeps the mask it already carries.
constexpr uint32_t kSetMask = 0x01010101;

// Bounds every curve value and position to ±2048; with both ends counted the span holds 4097
// steps, which is the divisor the coordinate conversions below use.
int Clamp(int v) { return std::clamp(v, -2048, 2048); }

// Returns a FieldRef to the bytes at offset inside record, so fields of ServoConfig, MSServoEntry,
// GyroConfigRecord and the dynamic data can all be handed out through one SelectedValue type; the
// offset must come from offsetof on that same record type.
template <class Record>
FieldRef FieldAt(Record& record, size_t offset) {
    return FieldRef(reinterpret_cast<uint8_t*>(&record) + offset);
}

// Points holds two-byte entries, so point p lies 2*p bytes past the array start; point 16, the
// middle of 0..32, is at +32.
FieldRef PointOf(ServoCurve& curve, int point) {
    return FieldAt(curve, offsetof(ServoCurve, Points) + 2 * size_t(point));
}

}  // namespace

// The client rectangle always starts at 0,0; Graph() insets it by kCurveMargin on each side, and
// that margin holds the failsafe and multi-switch markers and the captions.
void ServoCurveModel::SetClientSize(int width, int height) { m_Client = {0, 0, width, height}; }

CurveRect ServoCurveModel::Graph() const {
    return {m_Client.left + kCurveMargin, m_Client.top + kCurveMargin, m_Client.right - kCurveMargin,
            m_Client.bottom - kCurveMargin};
}

// A graph of no size has no coordinates: nothing is hit and only the background is drawn.
bool ServoCurveModel::GraphUsable() const { return Graph().Width() > 0 && Graph().Height() > 0; }

// Maps an output to a pixel row, higher outputs higher up. With top 10 and height 410: 2048 gives
// 10, 0 gives 10+410*2048/4097 = 214, and -2048 gives 10+409 = 419.
int ServoCurveModel::OutputToY(int v) const {
    const CurveRect g = Graph();
    return g.top + g.Height() * (2048 - Clamp(v)) / 4097;
}
// Inverse of OutputToY with truncation, so a round trip can drift: row 214 from the example above
// gives 2048-204*4097/410 = 10, not 0. A graph of no height yields 0 instead of dividing by zero.
int ServoCurveModel::YToOutput(int y) const {
    const CurveRect g = Graph();
    return g.Height() > 0 ? Clamp(2048 - (y - g.top) * 4097 / g.Height()) : 0;
}
// Same mapping on the X axis, left to right from -2048; curve point p sits at input 128*p-2048, so
// points 0, 16 and 32 land on the left edge, the centre and the right edge.
int ServoCurveModel::InputToX(int v) const {
    const CurveRect g = Graph();
    return g.left + g.Width() * (Clamp(v) + 2048) / 4097;
}
// Inverse of InputToX; returns 0 when the graph has no width.
int ServoCurveModel::XToInput(int x) const {
    const CurveRect g = Graph();
    return g.Width() > 0 ? Clamp((x - g.left) * 4097 / g.Width() - 2048) : 0;
}

// Resolves what mouse drags and arrow keys change. With a curve slot selected: in move-curve mode
// no field comes back, which tells callers to shift the whole curve; a point index 0..32 gives
// that point; a marker id gives its failsafe or multi-switch position, or no field when the marker
// does not apply. Without a curve slot ValueItem decides.
SelectedValue ServoCurveModel::GetSelectedValue() const {
    SelectedValue v;
    SetupData& image = m_app.m_RxSetupData;
    ServoConfig* config = m_nOutput < 30 ? Servo(m_nOutput) : nullptr;
    if (IsCurveSelected()) {
        ServoCurve& curve = image.Curve[m_nCurveItem];
        v.Min = -2048;
        v.Max = 2048;
        if (m_bMoveCurve) return v;
        if (m_nSelPoint >= 0 && m_nSelPoint <= 32) {
            v.field = PointOf(curve, m_nSelPoint);
            return v;
        }
        switch (m_nSelPoint) {
        case kMarkerChannelFailsafe:
            // The channel failsafe is editable only for channels 0..15 whose FailSafeType bits
            // 0x60 are not 0x20, the same test MarkerPosition and OnTakeFailsafe apply;
            // bHorizontal is cleared so the value follows the mouse X.
            if (m_nCurveChannel < 16 && (image.FailSafeType[m_nCurveChannel] & 0x60) != 0x20) {
                v.field = FieldAt(m_app.m_RxDynamicData, offsetof(DynamicData, FailSafeValues) + 2 * size_t(m_nCurveChannel));
                v.bHorizontal = false;
            }
            break;
        case kMarkerServoFailsafe:
            if (config && m_nOutput < ServoCount() && (config->Flags & 0x20)) v.field = FieldAt(*config, offsetof(ServoConfig, Failsafe));
            break;
        case kMarkerMsUpper:
        case kMarkerMsLower: {
            // Multi-switch positions need the output slot fed by the curve's channel and an entry
            // whose flag bit 0 is set.
            const int slot = FindInputSlot(m_nOutput, m_nCurveChannel);
            if (slot < 0 || m_nCurveChannel > 15) break;
            MSServoEntry& entry = image.MSServoConfig[m_nOutput].Entry[slot];
            if (!(entry.Flags & 1)) break;
            v.bHorizontal = false;
            // The two positions are kept at least one apart: with Position2 at 100 the upper one
            // may not drop below 101, and with Position1 at 100 the lower one stays at 99 or less.
            if (m_nSelPoint == kMarkerMsUpper) {
                v.field = FieldAt(entry, offsetof(MSServoEntry, Position1));
                v.Min = int16_t(std::min(entry.Position2 + 1, 2048));
            } else {
                v.field = FieldAt(entry, offsetof(MSServoEntry, Position2));
                v.Max = int16_t(std::max(entry.Position1 - 1, -2048));
            }
            break;
        }
        default: break;
        }
        return v;
    }
    return ValueItem(m_nCurveItem);
}

// Field and bounds for the items that are not curve slots. The two limits stay one apart, e.g. a
// LimitHigh of 1536 caps LimitLow at 1535. For outputs 30..34 the fixed value lives in the gyro
// record's A input curve field. An unknown item gets no field and a range of 0..0.
SelectedValue ServoCurveModel::ValueItem(int item) const {
    SelectedValue v;
    SetupData& image = m_app.m_RxSetupData;
    ServoConfig* config = m_nOutput < 30 ? Servo(m_nOutput) : nullptr;
    v.Min = -2048;
    v.Max = 2048;
    switch (item) {
    case kItemLowerLimit:
        if (config) {
            v.field = FieldAt(*config, offsetof(ServoConfig, LimitLow));
            v.Max = int16_t(std::max(config->LimitHigh - 1, -2048));
        }
        break;
    case kItemUpperLimit:
        if (config) {
            v.field = FieldAt(*config, offsetof(ServoConfig, LimitHigh));
            v.Min = int16_t(std::min(config->LimitLow + 1, 2048));
        }
        break;
    case kItemFixedValue:
        if (config && m_nOutput < ServoCount())
            v.field = FieldAt(*config, offsetof(ServoConfig, Input) + offsetof(InputCurve, Curve));
        else if (m_nOutput >= 30 && m_nOutput <= 34)
            v.field = FieldAt(image.GyroConfig[m_nOutput - 30], offsetof(GyroConfigRecord, A) + offsetof(InputCurve, Curve));
        break;
    case kItemGyroAAlt:
        if (config) v.field = FieldAt(*config, offsetof(ServoConfig, GyroA) + offsetof(GyroLink, Curve));
        break;
    case kItemGyroBAlt:
        if (config) v.field = FieldAt(*config, offsetof(ServoConfig, GyroB) + offsetof(GyroLink, Curve));
        break;
    default: v.Min = v.Max = 0; break;
    }
    return v;
}

// Places the markers in the margins: the channel failsafe and the multi-switch positions sit
// halfway up the top margin at their input's X, the servo failsafe halfway across the right margin
// at its output's Y. Returns false when the marker does not apply, and HitTestCurvePoint then
// skips it.
bool ServoCurveModel::MarkerPosition(int id, int& x, int& y) const {
    if (!IsCurveSelected()) return false;
    const SetupData& image = m_app.m_RxSetupData;
    const CurveRect g = Graph();
    switch (id) {
    case kMarkerChannelFailsafe:
        if (m_nCurveChannel > 15 || (image.FailSafeType[m_nCurveChannel] & 0x60) == 0x20) return false;
        x = InputToX(m_app.m_RxDynamicData.FailSafeValues[m_nCurveChannel]);
        y = g.top / 2;
        return true;
    case kMarkerServoFailsafe:
        if (m_nOutput >= std::min(ServoCount(), 30) || !(image.ServoConfig[m_nOutput].Flags & 0x20)) return false;
        x = (g.right + m_Client.right) / 2;
        y = OutputToY(image.ServoConfig[m_nOutput].Failsafe);
        return true;
    case kMarkerMsUpper:
    case kMarkerMsLower: {
        const int slot = m_nCurveChannel < 16 ? FindInputSlot(m_nOutput, m_nCurveChannel) : -1;
        if (slot < 0) return false;
        const MSServoEntry& entry = image.MSServoConfig[m_nOutput].Entry[slot];
        if (!(entry.Flags & 1)) return false;
        x = InputToX(id == kMarkerMsUpper ? entry.Position1 : entry.Position2);
        y = g.top / 2;
        return true;
    }
    default: return false;
    }
}

// Sorts the corners first so the rectangle is well formed in any argument order; the larger output
// maps to the top because OutputToY runs downwards.
CurveRect ServoCurveModel::CurveToPixel(int in1, int out1, int in2, int out2) const {
    const int l = std::min(in1, in2), r = std::max(in1, in2), b = std::min(out1, out2), t = std::max(out1, out2);
    return {InputToX(l), OutputToY(t), InputToX(r), OutputToY(b)};
}

// Gyro curves span ±2047 on both axes, sync curves ±1023 on both, and servo curves the full input
// with ±1023 output.
CurveRect ServoCurveModel::NormalArea() const {
    if (m_bHLCurve || m_bSensCurve) return CurveToPixel(-2047, -2047, 2047, 2047);
    if (m_bSyncCurve) return CurveToPixel(-1023, -1023, 1023, 1023);
    return CurveToPixel(-2047, -1023, 2047, 1023);
}

// Lines go out from 0 in both directions, one per step; 0 and ±2048 are flagged as centre or edge
// lines. With step 512 each pass gives 9 lines: 0, ±512, ±1024, ±1536, ±2048. A step of 0 or less
// skips that direction.
std::vector<GridLine> ServoCurveModel::GridLines(int stepH, int stepV) const {
    std::vector<GridLine> lines;
    if (!GraphUsable()) return lines;
    for (int pass = 0; pass < 2; ++pass) {
        const bool horizontal = pass == 0;
        const int step = horizontal ? stepH : stepV;
        if (step <= 0) continue;
        for (int v = 0; v <= 2048; v += step) {
            const bool centre = v == 0 || v == 2048;
            const int pos = horizontal ? OutputToY(v) : InputToX(v);
            lines.push_back({horizontal, pos, centre});
            if (v != 0) lines.push_back({horizontal, horizontal ? OutputToY(-v) : InputToX(-v), centre});
        }
    }
    return lines;
}

// Output labels: gyro curves show only -100, 0 and +100 percent, the others five marks on a 200
// percent scale so 1024 reads +100%. Positive labels go just below their line, the rest 16 pixels
// above. Input labels: sync curves label the four non-zero marks at 200 percent, all others only
// the two ends at 100 percent; the last field marks labels right of centre.
std::vector<AxisLabel> ServoCurveModel::AxisLabels() const {
    std::vector<AxisLabel> labels;
    if (!GraphUsable()) return labels;
    const CurveRect g = Graph();
    const bool gyro = m_bHLCurve || m_bSensCurve;
    for (int v : {-2048, -1024, 0, 1024, 2048}) {
        if (!gyro || v == -2048 || v == 0 || v == 2048) {
            const int pct = gyro ? v * 100 / 2048 : v * 200 / 2048;
            labels.push_back({Format("%+i%%", pct), g.left + g.Width() / 2 + 2, v > 0 ? OutputToY(v) + 2 : OutputToY(v) - 16});
        }
    }
    for (int v : {-2048, -1024, 0, 1024, 2048}) {
        const bool shown = m_bSyncCurve ? v != 0 : (v == -2048 || v == 2048);
        if (!shown) continue;
        const int pct = m_bSyncCurve ? v * 200 / 2048 : v * 100 / 2048;
        labels.push_back({Format("%+i%%", pct), v <= 0 ? InputToX(v) + 2 : InputToX(v), g.top + g.Height() / 2, v > 0});
    }
    return labels;
}

// textWidth measures a phrase, its flag telling whether the text is turned; h and turnedH are the
// text heights upright and turned. The bottom and left captions are always placed, the left one
// turned and ending 8 pixels above the graph bottom; sync curves stop there, the others add a top
// caption flush right and a turned right caption starting 8 pixels below the graph top.
std::vector<MarginCaption> ServoCurveModel::MarginCaptions(const std::function<int(int, bool)>& textWidth, int h,
                                                           int turnedH) const {
    std::vector<MarginCaption> captions;
    if (!GraphUsable()) return captions;
    const CurveRect g = Graph(), c = m_Client;
    const int bottom = m_bSyncCurve ? 50334 : 50330;
    const int y = (c.bottom + g.bottom - h) / 2;
    captions.push_back({bottom, {g.left + 8, y, g.left + 8 + textWidth(bottom, false), y + h}, false});
    const int x = (g.left - turnedH) / 2, w = textWidth(50331, true);
    captions.push_back({50331, {x, g.bottom - 8 - w, x + turnedH, g.bottom - 8}, true});
    if (m_bSyncCurve) return captions;
    const int top = textWidth(50332, false), topY = (g.top - h) / 2;
    captions.push_back({50332, {g.right - top - 8, topY, g.right - 8, topY + h}, false});
    const int right = textWidth(50333, true), rightX = (c.right + g.right - turnedH) / 2;
    captions.push_back({50333, {rightX, g.top + 8, rightX + turnedH, g.top + 8 + right}, true});
    return captions;
}

// Finds the nearest point or marker by the larger of the X and Y pixel distances, accepting only
// distances below kHitDistance. A tie keeps the earlier candidate, so points win over markers and
// lower points over higher ones. bAll also considers points whose mask bit is clear, which
// right-click toggling needs.
bool ServoCurveModel::HitTestCurvePoint(bool bAll, int x, int y, uint16_t& id) const {
    if (!IsCurveSelected() || !GraphUsable()) return false;
    int best = kHitDistance;
    bool found = false;
    auto consider = [&](int candidate, int px, int py) {
        const int d = std::max(std::abs(px - x), std::abs(py - y));
        if (d < best) {
            best = d;
            id = uint16_t(candidate);
            found = true;
        }
    };
    const ServoCurve& curve = m_app.m_RxSetupData.Curve[m_nCurveItem];
    for (int p = 0; p <= 32; ++p) {
        if (!bAll && !m_app.IsCurvePointSet(int16_t(m_nCurveItem), int16_t(p))) continue;
        consider(p, InputToX(128 * p - 2048), OutputToY(curve.Points[p]));
    }
    for (int marker : {kMarkerChannelFailsafe, kMarkerServoFailsafe, kMarkerMsUpper, kMarkerMsLower}) {
        int px = 0, py = 0;
        if (MarkerPosition(marker, px, py)) consider(marker, px, py);
    }
    return found;
}

// On a curve slot a click selects the point or marker under the cursor and starts a drag; on a
// value item it starts a drag and applies the click at once through OnMouseMove. A miss or a click
// outside the client area returns false.
bool ServoCurveModel::OnLButtonDown(int x, int y) {
    // Only clicks in the graph edit.
    if (!CanWrite()) return false;
    if (x < m_Client.left || y < m_Client.top || x >= m_Client.right || y >= m_Client.bottom) return false;
    if (IsCurveSelected()) {
        uint16_t id = 0;
        if (!HitTestCurvePoint(false, x, y, id)) return false;
        m_nSelPoint = id;
        m_bDragging = true;
        return true;
    }
    // The value items' codes run from kItemGyroBAlt up to kItemLowerLimit, so this range accepts
    // any of them.
    if (m_nCurveItem >= kItemGyroBAlt && m_nCurveItem <= kItemLowerLimit && GraphUsable()) {
        m_bDragging = true;
        OnMouseMove(x, y);
        return true;
    }
    return false;
}

// Interpolation runs before the commit so the change notifications see the reinterpolated curve.
void ServoCurveModel::AfterCurveEdit() {
    if (IsCurveSelected()) m_app.InterpolateServoCurve(int16_t(m_nCurveItem));
    CommitBoth();
}

// The cursor is turned into input and output, and the selected field takes the output when
// bHorizontal is set and the input otherwise, clamped to its bounds. In move-curve mode the whole
// curve shifts instead.
void ServoCurveModel::OnMouseMove(int x, int y) {
    if (!m_bDragging || !GraphUsable() || !CanWrite()) return;
    const int in = XToInput(x), out = YToOutput(y);
    const SelectedValue v = GetSelectedValue();
    if (v.field) {
        v.field.Set(int16_t(std::clamp(v.bHorizontal ? out : in, int(v.Min), int(v.Max))));
        if (IsCurveSelected() && m_nSelPoint >= 0 && m_nSelPoint <= 32) m_app.InterpolateServoCurve(int16_t(m_nCurveItem));
    } else if (IsCurveSelected() && m_bMoveCurve && m_nSelPoint >= 0 && m_nSelPoint <= 32) {
        ServoCurve& curve = m_app.m_RxSetupData.Curve[m_nCurveItem];
        // The shift is shrunk so no point leaves ±2048: dragging 100 above the selected point
        // while the highest point is 2000 moves every point by 48.
        int d = out - curve.Points[m_nSelPoint];
        for (int p = 0; p <= 32; ++p) {
            d = std::max(d, -2048 - curve.Points[p]);
            d = std::min(d, 2048 - curve.Points[p]);
        }
        for (int p = 0; p <= 32; ++p) curve.Points[p] = int16_t(curve.Points[p] + d);
        m_app.InterpolateServoCurve(int16_t(m_nCurveItem));
    }
    CommitBoth();
}

// One pair of arrow keys changes the value and the other steps the selection between set points;
// which pair does which follows bHorizontal. Auto-repeated keys move in steps of 8, single presses
// in steps of 1, and the value stops at its bounds.
void ServoCurveModel::OnCurveKeyDown(unsigned nChar, unsigned, unsigned nFlags) {
    if (!CanWrite()) return;
    int step = (nFlags & kKeyRepeatFlag) ? 8 : 1;
    const SelectedValue v = GetSelectedValue();
    const unsigned decrease = v.bHorizontal ? VK_DOWN : VK_LEFT, increase = v.bHorizontal ? VK_UP : VK_RIGHT;
    const unsigned previous = v.bHorizontal ? VK_LEFT : VK_DOWN, next = v.bHorizontal ? VK_RIGHT : VK_UP;
    const bool slot = IsCurveSelected();
    if (nChar == decrease || nChar == increase) {
        const bool up = nChar == increase;
        if (v.field) {
            const int value = v.field.Get();
            if (up)
                v.field.Set(int16_t(value + step < v.Max ? value + step : v.Max));
            else
                v.field.Set(int16_t(value - step > v.Min ? value - step : v.Min));
        } else if (slot && m_bMoveCurve) {
            ServoCurve& curve = m_app.m_RxSetupData.Curve[m_nCurveItem];
            // Move-curve mode shrinks the step to the room left: with the highest point at 2045 an
            // up step of 8 becomes 3, and 0 when a point is already at the end.
            for (int p = 0; p <= 32; ++p)
                step = std::min(step, up ? 2048 - curve.Points[p] : curve.Points[p] + 2048);
            step = std::max(step, 0);
            for (int p = 0; p <= 32; ++p) curve.Points[p] = int16_t(curve.Points[p] + (up ? step : -step));
        }
    } else if (nChar == previous) {
        if (slot && m_nSelPoint >= 1 && m_nSelPoint <= 32) {
            // Steps down point by point until one whose mask bit is set.
            do --m_nSelPoint;
            while (!m_app.IsCurvePointSet(int16_t(m_nCurveItem), int16_t(m_nSelPoint)));
        }
    } else if (nChar == next) {
        if (slot && m_nSelPoint >= 0 && m_nSelPoint < 32) {
            do ++m_nSelPoint;
            while (!m_app.IsCurvePointSet(int16_t(m_nCurveItem), int16_t(m_nSelPoint)));
        }
    }
    // Runs even after a pure selection move, so every handled key ends in a commit.
    AfterCurveEdit();
}

// Toggles whether the hit point is a set point; points 0 and 32 and the markers are refused.
// SelectCurve afterwards moves the selection to the nearest set point in case the one just cleared
// was selected.
bool ServoCurveModel::OnRButtonDown(int x, int y) {
    if (!IsCurveSelected() || !CanWrite()) return false;
    uint16_t id = 0;
    if (!HitTestCurvePoint(true, x, y, id) || id < 1 || id > 31) return false;
    m_nSelPoint = id;
    m_app.m_RxSetupData.Curve[m_nCurveItem].Mask ^= 1u << id;
    m_app.InterpolateServoCurve(int16_t(m_nCurveItem));
    CommitBoth();
    SelectCurve(m_nCurveItem);
    return true;
}

// Swaps points i and 32-i for i below 16, leaving point 16 in place, then mirrors the mask bits
// the same way.
void ServoCurveModel::OnMirrorInput() {
    if (!CanEditCurve()) return;
    ServoCurve& curve = m_app.m_RxSetupData.Curve[m_nCurveItem];
    for (int i = 0; i < 16; ++i) {
        const int16_t a = curve.Points[i];
        curve.Points[i] = curve.Points[32 - i];
        curve.Points[32 - i] = a;
    }
    const uint32_t old = curve.Mask;
    // Bit 0 is always set in the new mask; bits 1..16 swap with bits 31..16, so a set point 3
    // becomes a set point 29 and point 16 keeps its bit.
    uint32_t mask = 1;
    for (int i = 1; i <= 16; ++i) {
        if (old & (1u << i)) mask |= 1u << (32 - i);
        if (old & (1u << (32 - i))) mask |= 1u << i;
    }
    curve.Mask = mask;
    // The selection follows its point, e.g. 5 becomes 27.
    if (m_nSelPoint >= 0 && m_nSelPoint <= 32) m_nSelPoint = 32 - m_nSelPoint;
    AfterCurveEdit();
}

// Negates every point; the mask is untouched because only outputs move.
void ServoCurveModel::OnMirrorOutput() {
    if (!CanEditCurve()) return;
    ServoCurve& curve = m_app.m_RxSetupData.Curve[m_nCurveItem];
    for (int i = 0; i <= 32; ++i) curve.Points[i] = int16_t(-curve.Points[i]);
    AfterCurveEdit();
}

// Restores the default for the selected curve slot and reinterpolates it, or resets a value item:
// limits to ±1536, fixed and alternate gyro values to 0. An unknown value item returns without
// committing. Only the setup change is announced, since no dynamic data is touched.
void ServoCurveModel::OnResetCurve() {
    if (!CanWrite()) return;
    SetupData& image = m_app.m_RxSetupData;
    ServoConfig* config = m_nOutput < 30 ? Servo(m_nOutput) : nullptr;
    if (IsCurveSelected()) {
        ServoCurve& curve = image.Curve[m_nCurveItem];
        if (m_bSyncCurve) {
            curve = DefSyncCurve;
            curve.Mask = kSetMask;
        } else if (m_bHLCurve) {
            curve = DefHLCurve;
        } else if (m_bSensCurve) {
            curve = DefSensCurve;
            curve.Mask = kSetMask;
        } else {
            // Mask 0 would free the slot to the setup check while the editor still holds it.
            curve = DefServoCurve;
            curve.Mask = kSetMask;
        }
        m_app.InterpolateServoCurve(int16_t(m_nCurveItem));
    } else {
        switch (m_nCurveItem) {
        case kItemUpperLimit: if (config) config->LimitHigh = 1536; break;
        case kItemLowerLimit: if (config) config->LimitLow = -1536; break;
        case kItemFixedValue:
            if (config && m_nOutput < ServoCount()) config->Input[0].Curve = 0;
            else if (m_nOutput >= 30 && m_nOutput <= 34) image.GyroConfig[m_nOutput - 30].A.Curve = 0;
            break;
        case kItemGyroAAlt: if (config) config->GyroA.Curve = 0; break;
        case kItemGyroBAlt: if (config) config->GyroB.Curve = 0; break;
        default: return;
        }
    }
    m_app.OnRxSetupChanged();
}

void ServoCurveModel::OnTakeFailsafe() {
    if (!CanWrite()) return;
    // Value items have no failsafe to take.
    if (m_nCurveItem == kItemFixedValue || m_nCurveItem == kItemUpperLimit || m_nCurveItem == kItemLowerLimit) return;
    // Gyro outputs have no servo record of their own, and only channels have a failsafe value.
    ServoConfig* config = m_nOutput < std::min(ServoCount(), 30) ? Servo(m_nOutput) : nullptr;
    // A servo with flag 0x20 takes its own live value; otherwise the curve's channel takes its
    // live channel value when its failsafe is editable, the same test GetSelectedValue applies.
    if (config && (config->Flags & 0x20)) {
        config->Failsafe = m_app.GetLiveServoValue(m_nOutput);
    } else if (m_nCurveChannel < 16 && (m_app.m_RxSetupData.FailSafeType[m_nCurveChannel] & 0x60) != 0x20) {
        m_app.m_RxDynamicData.FailSafeValues[m_nCurveChannel] = m_app.GetLiveChannelValue(m_nCurveChannel);
    }
    CommitBoth();
}

// Each text is a phrase line followed by percent and raw value. For curve point 24, input 1024
// reads +50% on servo curves and +100% on sync curves, and an output of 1024 reads +100%, or +50%
// on gyro curves. Markers fill only x. Value items use a 1024 scale, so 1024 reads +100%.
void ServoCurveModel::GetPositionTexts(std::string& x, std::string& y) const {
    x.clear();
    y.clear();
    const char* const format = "%s\n%+i %% (%+i)";
    const SelectedValue v = GetSelectedValue();
    if (IsCurveSelected()) {
        if (m_nSelPoint >= 0 && m_nSelPoint <= 32) {
            const int in = 128 * m_nSelPoint - 2048;
            const int out = m_app.m_RxSetupData.Curve[m_nCurveItem].Points[m_nSelPoint];
            x = Format(format, Phrase(50310), m_bSyncCurve ? in * 200 / 2048 : in * 100 / 2048, in);
            y = Format(format, Phrase(50311), (m_bHLCurve || m_bSensCurve) ? out * 100 / 2048 : out * 200 / 2048, out);
            return;
        }
        if (!v.field) return;
        const int value = v.field.Get();
        switch (m_nSelPoint) {
        case kMarkerChannelFailsafe: x = Format(format, Phrase(50304), value * 100 / 2048, value); break;
        case kMarkerServoFailsafe: x = Format(format, Phrase(50305), value * 100 / 1024, value); break;
        case kMarkerMsUpper: x = Format(format, Phrase(50308), value * 100 / 2048, value); break;
        case kMarkerMsLower: x = Format(format, Phrase(50309), value * 100 / 2048, value); break;
        default: break;
        }
        return;
    }
    if (!v.field) return;
    const int value = v.field.Get();
    int phrase = 0;
    switch (m_nCurveItem) {
    case kItemLowerLimit: phrase = 50300; break;
    case kItemUpperLimit: phrase = 50301; break;
    case kItemFixedValue: phrase = 50303; break;
    case kItemGyroAAlt: phrase = 50306; break;
    case kItemGyroBAlt: phrase = 50307; break;
    default: return;
    }
    x = Format(format, Phrase(phrase), value * 100 / 1024, value);
}
