/*
 * Edits three gyro columns, each with a preset list, six gain edits, an acceleration-gain slider
 * and a note. The work is done on m_Records, a copy of the application's gyro settings. Each
 * change marks a bit in m_Touched: bits 0-5 for the gains, kAccGainBit for the slider, and every
 * bit for a preset. The change then runs UpdateControls, which clamps the records, shows them
 * again, picks the matching preset and refreshes the notes. OK writes back only the marked fields
 * of each gyro into the application's settings.
 */
#include "pages/servo/gyrosetting.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "app/tabdialog.h"
#include "app/vorlantaapp.h"
#include "pages/servo/servosetupdialogsmodel.h"
#include "platform/gui/trackbar.h"
#include "platform/typednumber.h"

namespace {
// Row names get the gyro number 1-3 appended to make the layout names of each column.
const char* const kRowNames[CGyrosetting::kRows] = {
    "frm_Gyro",         "cmb_GyroPresets",   "lblGyroHL_Kp",      "lblGyroHL_Ki",     "lblGyroHL_Kd",      "lblGyroHL_Low",
    "txtGyroHL_Kp_Low", "txtGyroHL_Ki_Low",  "txtGyroHL_Kd_Low",  "lblGyroHL_High",   "txtGyroHL_Kp_High", "txtGyroHL_Ki_High",
    "txtGyroHL_Kd_High", "lblAccGain",       "valAccGain",        "sldAccGain",
};
// Phrases of the labels by row; 0 for rows without a fixed text.
const int kRowPhrases[CGyrosetting::kRows] = {0, 0, 54057, 54058, 54059, 54055, 0, 0, 0, 54056, 0, 0, 0, 54060, 0, 0};

// All names are pushed before any c_str() is taken. A later push could move the strings and leave
// the pointers in items dangling. Items are listed per gyro, its kRows rows and then its note,
// followed by OK and Cancel.
struct GyroNames {
    std::vector<std::string> names;
    std::vector<LayoutControl> items;
    GyroNames() {
        for (int g = 0; g < 3; ++g)
            for (int r = 0; r < CGyrosetting::kRows; ++r) names.push_back(kRowNames[r] + std::to_string(g + 1));
        for (int g = 0; g < 3; ++g) names.push_back("txtGyroBeyond" + std::to_string(g + 1));
        for (int g = 0; g < 3; ++g) {
            for (int r = 0; r < CGyrosetting::kRows; ++r)
                items.push_back({names[size_t(g * CGyrosetting::kRows + r)].c_str(), uint32_t(CGyrosetting::kIds[r][g])});
            items.push_back({names[size_t(3 * CGyrosetting::kRows + g)].c_str(), uint32_t(CGyrosetting::kNoteIds[g])});
        }
        items.push_back({"bt_OK", IDOK});
        items.push_back({"bt_Cancel", IDCANCEL});
        // InitFrame gets only a pointer to the table, so this empty entry marks where it ends.
        items.push_back({"", 0});
    }
};
// Built once on first use and kept for the program's life, so the name pointers handed to
// InitFrame stay valid.
const GyroNames& Names() {
    static const GyroNames names;
    return names;
}
}  // namespace

CGyrosetting::CGyrosetting(QWidget* parent)
    : CServoSetupDialog(IDD, "GyroSettings", "GyroSettingsWindowPos", 600, 280, false, parent) {}

CGyrosetting::~CGyrosetting() = default;

void CGyrosetting::BuildControls() {
    resize(MapDialogRect(0, 0, 400, 190).size());
    for (int g = 0; g < 3; ++g) {
        // Columns sit 130 units apart, so the second gyro (g = 1) starts at x = 137.
        const int x = 7 + g * 130;
        AddControl(kIds[ROW_FRAME][g], new QGroupBox, x, 7, 124, 160);
        auto* presets = AddControl(kIds[ROW_PRESETS][g], new QComboBox, x + 4, 18, 116, 12);
        connect(presets, &QComboBox::activated, this, [this, g] { OnPresetChosen(g); });
        for (int r : {2, 3, 4}) AddControl(kIds[r][g], new QLabel, x + 30 + (r - 2) * 30, 36, 28, 8);
        for (int r : {5, 9}) AddControl(kIds[r][g], new QLabel, x + 4, r == 5 ? 48 : 64, 26, 8);
        for (int i = 0; i < 6; ++i) {
            // Gains 0-2 fill the low row at y 46 and gains 3-5 the high row at y 62. For example,
            // i = 4 lands in the middle column at x + 60.
            auto* edit = AddControl(kIds[kGainRows[i]][g], new QLineEdit, x + 30 + (i % 3) * 30, i < 3 ? 46 : 62, 28, 12);
            connect(edit, &QLineEdit::editingFinished, this, [this] { OnGainEditDone(); });
        }
        AddControl(kIds[13][g], new QLabel, x + 4, 84, 70, 8);
        AddControl(kIds[ROW_VALUE][g], new QLabel, x + 80, 84, 40, 8);
        auto* slider = AddControl(kIds[ROW_SLIDER][g], new TrackBar, x + 4, 96, 116, 16);
        slider->SetOnCommit([this, g](int position) { OnSliderCommit(g, position); });
        AddControl(kNoteIds[g], new QLabel, x + 4, 116, 116, 40)->setWordWrap(true);
        // The text follows a drag; the gain changes at the release.
        connect(slider, &QSlider::sliderMoved, this, [this, g](int position) {
            SetDlgItemText(kIds[ROW_VALUE][g], ServoSetup::AccGainText(ServoSetup::AccGainFromSlider(position)));
        });
    }
    AddControl(IDOK, new QPushButton("OK"), 287, 172, 50, 14);
    AddControl(IDCANCEL, new QPushButton("Cancel"), 343, 172, 50, 14);
}

// Entries from index 2 of GyroTypes belong to gyros 0-2, and only type 2 enables one. With no
// hardware info, every gyro counts as disabled.
bool CGyrosetting::IsGyroEnabled(int gyro) const {
    const HardwareInfo* hw = TheApp().RxTypeHardware();
    return hw && hw->GyroTypes[gyro + 2] == 2;
}

bool CGyrosetting::OnInitDialog() {
    CVorlantaApp& app = TheApp();
    InitFrame(Names().items.data());
    for (int g = 0; g < 3; ++g) {
        SetDlgItemText(kIds[ROW_FRAME][g], app.Phrase(54051 + g));
        for (int r = 0; r < kRows; ++r)
            if (kRowPhrases[r]) SetDlgItemText(kIds[r][g], app.Phrase(kRowPhrases[r]));
    }
    SetDlgItemText(IDOK, app.Phrase(54040));
    SetDlgItemText(IDCANCEL, app.Phrase(54041));
    int low = 0, high = 0;
    ServoSetup::SliderRange(app.m_GyroPresetLimits.Dm, low, high);
    // Only valid presets among the 32 are offered. Each item stores its preset index as data.
    const std::vector<int> presets = ServoSetup::ValidPresets(app.m_GyroPresets, 32);
    for (int g = 0; g < 3; ++g) {
        const bool enabled = IsGyroEnabled(g);
        for (int r = 0; r < kRows; ++r) EnableDlgItem(kIds[r][g], enabled);
        auto* slider = Item<TrackBar>(kIds[ROW_SLIDER][g]);
        const QSignalBlocker block(slider);
        slider->setRange(low, high);
        auto* box = Item<QComboBox>(kIds[ROW_PRESETS][g]);
        box->clear();
        for (int n : presets) CVorlantaApp::AddComboItem(box, app.Phrase(app.m_GyroPresets[n].NamePhrase), uintptr_t(n), false);
        // The entry with data -1 is always last. UpdateControls selects it when nothing matches,
        // and OnPresetChosen ignores it.
        CVorlantaApp::AddComboItem(box, app.Phrase(54002), uintptr_t(-1), false);
    }
    SetWindowText(app.Phrase(1012));
    // Zeroed marks mean that OK changes nothing until the user edits something.
    std::copy(std::begin(app.m_RxSetupData.GyroSettings), std::end(app.m_RxSetupData.GyroSettings), m_Records);
    std::fill(std::begin(m_Touched), std::end(m_Touched), 0u);
    UpdateControls();
    return true;
}

void CGyrosetting::UpdateControls() {
    CVorlantaApp& app = TheApp();
    for (int g = 0; g < 3; ++g) {
        GyroSettings& record = m_Records[g];
        // Records are clamped to the preset limits before they are shown, so the readouts always
        // show values within limits.
        ServoSetup::ClampGyroRecord(record, app.m_GyroPresetLimits);
        const bool enabled = IsGyroEnabled(g);
        if (enabled) {
            for (int i = 0; i < 6; ++i)
                SetDlgItemText(kIds[kGainRows[i]][g], std::to_string(*ServoSetup::GainField(record, i)));
            // Setting the position reports nothing: the gain stays as it is.
            auto* slider = Item<TrackBar>(kIds[ROW_SLIDER][g]);
            const QSignalBlocker block(slider);
            slider->setValue(ServoSetup::SliderFromAccGain(record.AccGain));
            SetDlgItemText(kIds[ROW_VALUE][g], ServoSetup::AccGainText(record.AccGain));
        }
        auto* box = Item<QComboBox>(kIds[ROW_PRESETS][g]);
        std::vector<int> items;
        // Collects the preset index of every item except the trailing "none" entry, so that a
        // match index is also a combo index.
        for (int i = 0; i + 1 < box->count(); ++i) items.push_back(box->itemData(i).toInt());
        const int match = enabled ? ServoSetup::MatchPreset(record, items, app.m_GyroPresets) : -1;
        // A disabled gyro, or a record that matches no preset, shows the last entry.
        box->setCurrentIndex(match >= 0 ? match : box->count() - 1);
    }
    UpdateNotes();
}

void CGyrosetting::UpdateNotes() {
    CVorlantaApp& app = TheApp();
    ServoSetup::HeldGainTexts texts{app.Phrase(50277), app.Phrase(56400), app.Phrase(56401),
                                    {app.Phrase(54057), app.Phrase(54058), app.Phrase(54059)},
                                    {app.Phrase(54055), app.Phrase(54056)}, app.Phrase(54060)};
    // Measured as the dialog at its smallest shows them: the minimum height grows by what the
    // longest note lacks there.
    FitMinimumSize(minimumWidth(), 0);
    ArrangeFrame(minimumWidth(), minimumHeight());
    int missing = 0;
    for (int g = 0; g < 3; ++g) {
        std::string note;
        if (IsGyroEnabled(g))
            note = ServoSetup::HeldGainsNote(app.m_RxSetupData.GyroSettings[g], app.m_GyroPresetLimits, m_Touched[g], texts);
        SetDlgItemText(kNoteIds[g], note);
        auto* label = Item<QLabel>(kNoteIds[g]);
        // Records how much taller the longest note needs to be at the smallest layout than the
        // space it has there.
        if (!note.empty()) missing = std::max(missing, label->heightForWidth(label->width()) - label->height());
    }
    FitMinimumSize(minimumWidth(), minimumHeight() + missing);  // and arranged at its size again
}

void CGyrosetting::OnPresetChosen(int gyro) {
    auto* box = Item<QComboBox>(kIds[ROW_PRESETS][gyro]);
    const int index = box->currentIndex();
    // Choosing the "none" entry changes no record. UpdateControls then selects again whatever
    // preset the record matches.
    if (index >= 0 && index + 1 < box->count()) {
        const int n = box->itemData(index).toInt();
        if (n >= 0 && n < 32) {
            m_Records[gyro] = TheApp().m_GyroPresets[n].Settings;
            // A preset replaces the whole record, so every field counts as changed.
            m_Touched[gyro] = kAllFields;
        }
    }
    UpdateControls();
}

void CGyrosetting::OnSliderCommit(int gyro, int position) {
    // Only a user's move of an enabled slider reaches here.
    if (!IsGyroEnabled(gyro)) return;
    const uint16_t gain = ServoSetup::AccGainFromSlider(position);
    m_Records[gyro].AccGain = gain;
    // Both copies of the acceleration gain take the same value.
    m_Records[gyro].AccGain2 = gain;
    m_Touched[gyro] |= kAccGainBit;
    SetDlgItemText(kIds[ROW_VALUE][gyro], ServoSetup::AccGainText(gain));
    UpdateControls();
}

void CGyrosetting::OnGainEditDone() {
    CVorlantaApp& app = TheApp();
    for (int g = 0; g < 3; ++g) {
        for (int i = 0; i < 6; ++i) {
            const int id = kIds[kGainRows[i]][g];
            auto* edit = Item<QLineEdit>(id);
            // Disabled edits belong to disabled gyros and are skipped entirely.
            if (!edit->isEnabled()) continue;
            // Showing a value clears the mark; only the user's typing sets it.
            const bool typed = edit->isModified();
            if (typed) m_Touched[g] |= 1u << i;
            double value = 0;
            int32_t* field = ServoSetup::GainField(m_Records[g], i);
            const TypedNumber read = ReadTypedWholeNumber(GetDlgItemText(id), value);
            // The parsed number is clamped to the int32 range before the cast, so a huge typed
            // value cannot overflow.
            if (read == TypedNumber::Taken) *field = int32_t(std::clamp(value, double(INT32_MIN), double(INT32_MAX)));
            *field = ServoSetup::ClampGain(*field, ServoSetup::GainLimits(app.m_GyroPresetLimits, i));
            // The gains keep to their limits; the user learns which number a gain took.
            if (!typed) continue;
            if (read == TypedNumber::Taken && *field != value) app.TellTypedNumberLimited(*field);
            else app.TellTypedNumberRefused(read);
        }
    }
    UpdateControls();
}

void CGyrosetting::OnOK() {
    if (EndedWithoutTaking()) return;
    CVorlantaApp& app = TheApp();
    for (int g = 0; g < 3; ++g) {
        if (!m_Touched[g]) continue;
        // Starts from the application's current record, so unmarked fields keep their stored
        // values rather than the clamped ones in m_Records.
        alignas(int32_t) GyroSettings record = app.m_RxSetupData.GyroSettings[g];
        for (int i = 0; i < 6; ++i)
            if (m_Touched[g] & (1u << i)) *ServoSetup::GainField(record, i) = *ServoSetup::GainField(m_Records[g], i);
        if (m_Touched[g] & kAccGainBit) {
            record.AccGain = m_Records[g].AccGain;
            record.AccGain2 = m_Records[g].AccGain2;
        }
        app.m_RxSetupData.GyroSettings[g] = record;
    }
    SavePlacement();
    EndDialog(IDOK);
}
