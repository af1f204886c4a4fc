/*
 * Runs the two export settings dialogs. Each builds its controls at fixed positions in
 * BuildControls, fills them from m_Settings in OnInitDialog after translating the texts, and in
 * OnOK copies them back into m_Settings before closing with IDOK. The caller sets m_Settings
 * before the dialog opens and reads it afterwards. OnInitDialog already writes the one-character
 * separator and the clamped time zone into m_Settings, before any button is pressed.
 */
#include "nav/navexportdlgs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

#include "app/lang.h"
#include "app/vorlantaapp.h"
#include "nav/navpage.h"
#include "platform/format.h"

namespace {

// Pairs each control id with a phrase number for TranslateDialog; the list ends with {0, 0}.
const ID_Match CsvMatches[] = {
    {IDC_CSV_MAX64K, 83001}, {IDC_CSV_ONLY_GPS, 83002}, {IDC_CSV_INTERVAL_LABEL, 83020},
    {IDC_CSV_SEPARATOR_LABEL, 83003}, {IDC_CSV_UNITS, 83004}, {IDOK, 13098}, {IDCANCEL, 13099}, {0, 0},
};

const ID_Match OlcMatches[] = {
    {IDC_OLC_PILOT_LABEL, 83101}, {IDC_OLC_MODELTYPE_LABEL, 83102}, {IDC_OLC_MODEL_LABEL, 83103},
    {IDC_OLC_TIMEZONE_LABEL, 83104}, {IDC_OLC_CLASS_LABEL, 83105}, {IDOK, 13098}, {IDCANCEL, 13099}, {0, 0},
};

// The title phrase is set even without a loaded language; the controls are translated only when
// app.m_pLang is set.
void Translate(CDialogBase& dialog, const ID_Match* matches, int title) {
    const CVorlantaApp& app = TheApp();
    dialog.SetWindowText(app.Phrase(title));
    if (CLang* lang = app.m_pLang) lang->TranslateDialog(&dialog, matches);
}

}  // namespace

CSVSettings::CSVSettings(QWidget* parent) : CDialogBase(IDD, parent) {}

void CSVSettings::BuildControls() {
    // The size, like the AddControl positions, is given in dialog units and mapped to pixels.
    setFixedSize(MapDialogRect(0, 0, 186, 112).size());
    AddControl(IDC_CSV_MAX64K, new QCheckBox, 7, 7, 172, 10);
    AddControl(IDC_CSV_ONLY_GPS, new QCheckBox, 7, 21, 172, 10);
    AddControl(IDC_CSV_UNITS, new QCheckBox, 7, 35, 172, 10);
    AddControl(IDC_CSV_INTERVAL_LABEL, new QLabel, 7, 51, 90, 10);
    AddControl(IDC_CSV_INTERVAL, new QComboBox, 100, 49, 79, 14);
    AddControl(IDC_CSV_SEPARATOR_LABEL, new QLabel, 7, 69, 90, 10);
    // At most one character can be typed, matching the single separator character the CSV writer
    // uses.
    AddControl(IDC_CSV_SEPARATOR, new QLineEdit, 100, 67, 20, 12)->setMaxLength(1);
    AddControl(IDOK, new QPushButton, 73, 91, 50, 14)->setDefault(true);
    AddControl(IDCANCEL, new QPushButton, 129, 91, 50, 14);
}

bool CSVSettings::OnInitDialog() {
    Translate(*this, CsvMatches, 83000);
    CheckDlgButton(IDC_CSV_MAX64K, m_Settings.MAX64K > 0);
    CheckDlgButton(IDC_CSV_ONLY_GPS, m_Settings.OnlyValidGPS > 0);
    CheckDlgButton(IDC_CSV_UNITS, m_Settings.OuputUnits > 0);
    auto* interval = Item<QComboBox>(IDC_CSV_INTERVAL);
    const std::pair<int, int> items[] = {{83021, 1000}, {83022, 100}, {83023, 20}, {83024, 1}};
    for (const auto& [phrase, ms] : items) TheApp().AddComboPhrase(interval, phrase, uintptr_t(ms), false);
    // Each item carries its interval in ms as data. A stored Sample that no item holds, such as
    // 50, makes findData return -1, and std::max turns that into index 0, the 1000 ms item.
    interval->setCurrentIndex(std::max(0, interval->findData(QVariant::fromValue<quintptr>(quintptr(m_Settings.Sample)))));
    // One character: the first of the stored separator.
    m_Settings.SeperationChar = QString::fromStdString(m_Settings.SeperationChar).left(1).toStdString();
    SetDlgItemText(IDC_CSV_SEPARATOR, m_Settings.SeperationChar);
    return true;
}

void CSVSettings::OnOK() {
    m_Settings.MAX64K = IsDlgButtonChecked(IDC_CSV_MAX64K);
    m_Settings.OnlyValidGPS = IsDlgButtonChecked(IDC_CSV_ONLY_GPS);
    m_Settings.OuputUnits = IsDlgButtonChecked(IDC_CSV_UNITS);
    // 1000 is passed as the fallback when the combo gives no selection data.
    m_Settings.Sample = int32_t(CVorlantaApp::GetComboSelData(Item<QComboBox>(IDC_CSV_INTERVAL), 1000));
    m_Settings.SeperationChar = GetDlgItemText(IDC_CSV_SEPARATOR);
    // An empty field stores ",", the same default the CSV settings describe.
    if (m_Settings.SeperationChar.empty()) m_Settings.SeperationChar.push_back(',');
    EndDialog(IDOK);
}

COLCSettings::COLCSettings(QWidget* parent) : CDialogBase(IDD, parent) {}

void COLCSettings::BuildControls() {
    setFixedSize(MapDialogRect(0, 0, 200, 122).size());
    const int labels[] = {IDC_OLC_PILOT_LABEL, IDC_OLC_MODELTYPE_LABEL, IDC_OLC_MODEL_LABEL, IDC_OLC_TIMEZONE_LABEL,
                          IDC_OLC_CLASS_LABEL};
    const int edits[] = {IDC_OLC_PILOT, IDC_OLC_MODELTYPE, IDC_OLC_MODEL, IDC_OLC_TIMEZONE, IDC_OLC_CLASS};
    // Rows are 16 units apart, and each label sits 2 units below its edit: row 2 puts the label at
    // y 41 and the edit at y 39.
    for (int i = 0; i < 5; ++i) {
        AddControl(labels[i], new QLabel, 7, 9 + 16 * i, 70, 10);
        AddControl(edits[i], new QLineEdit, 80, 7 + 16 * i, 113, 12);
    }
    AddControl(IDOK, new QPushButton, 87, 101, 50, 14)->setDefault(true);
    AddControl(IDCANCEL, new QPushButton, 143, 101, 50, 14);
}

bool COLCSettings::OnInitDialog() {
    Translate(*this, OlcMatches, 83100);
    SetDlgItemText(IDC_OLC_PILOT, m_Settings.Pilot);
    SetDlgItemText(IDC_OLC_MODELTYPE, m_Settings.ModelType);
    SetDlgItemText(IDC_OLC_MODEL, m_Settings.Model);
    // Clamped in m_Settings itself, so a stored 14 becomes 12 before the field is filled.
    m_Settings.Timezone = std::clamp(m_Settings.Timezone, -12, 12);
    // %+d always writes a sign: 3 shows as "+3" and 0 as "+0".
    SetDlgItemText(IDC_OLC_TIMEZONE, Format("%+d", m_Settings.Timezone));
    SetDlgItemText(IDC_OLC_CLASS, m_Settings.Class);
    return true;
}

void COLCSettings::OnOK() {
    m_Settings.Pilot = GetDlgItemText(IDC_OLC_PILOT);
    m_Settings.ModelType = GetDlgItemText(IDC_OLC_MODELTYPE);
    m_Settings.Model = GetDlgItemText(IDC_OLC_MODEL);
    // The previous time zone is passed as the fallback value for ParseTimezoneText.
    m_Settings.Timezone = ParseTimezoneText(GetDlgItemText(IDC_OLC_TIMEZONE), m_Settings.Timezone);
    m_Settings.Class = GetDlgItemText(IDC_OLC_CLASS);
    EndDialog(IDOK);
}
