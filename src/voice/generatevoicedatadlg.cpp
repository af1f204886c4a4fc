/*
 * Drives the voice-data generator dialog. The constructor ties each button to its handler,
 * BuildControls lays the controls out, and OnInitDialog fills them from the profile and reads the
 * alias file. The path buttons go through SelectPath, which stores the choice in the profile's
 * "Path" section and shows it in a PathLabel that cuts the path's beginning. Generation hands the
 * paths, aliases and pool to GenerateVoiceFiles and calls m_OnPoolChanged only when the pool's
 * revision moved. The play handlers turn the text fields into ids through the aliases, then play
 * them from the pool on the PC or send them to the transmitter over the link, as m_bTestOnPC
 * chooses; OnQuit saves the test fields to the "Soundcheck" section.
 */
#include "voice/generatevoicedatadlg.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

#include <chrono>
#include <thread>

#include "link/commframe.h"
#include "link/pccomm.h"
#include "platform/bytes.h"
#include "platform/gui/dialogs.h"
#include "platform/profile.h"
#include "platform/saveguard.h"
#include "platform/scan.h"
#include "voice/voicemessages.h"
#include "voice/voicepool.h"

namespace {
// Profile sections: kPath holds the four file paths and kSoundcheck the test fields and the PC or
// transmitter choice. OnInitDialog reads both, SelectPath writes paths at once, and OnQuit writes
// the test fields.
constexpr const char* kPath = "Path";
constexpr const char* kSoundcheck = "Soundcheck";
// Timeout in milliseconds passed with every SendAction to the transmitter.
constexpr uint16_t kDeviceTimeoutMs = 500;

// Turns each error of the alias reader and the generator into a modal error box over the owning
// dialog; every call of Error shows its own box.
class BoxMessages : public IVoiceMessages {
public:
    explicit BoxMessages(QWidget* owner) : m_pOwner(owner) {}
    void Error(const std::string& text) override { ShowMessageBox(m_pOwner, text, "Error", MB_OK | MB_ICONERROR); }

private:
    QWidget* m_pOwner;
};

// A path that does not fit is shown with its beginning cut, so that the file's name stays.
class PathLabel : public QLabel {
public:
    // The sunken panel frame marks the field as a display, and with text interaction off the path
    // cannot be selected or edited in place.
    PathLabel() {
        setProperty("elidesText", true);  // so that measuring knows the cut is drawn, the whole in the tooltip
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
        setTextInteractionFlags(Qt::NoTextInteraction);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        // Only QFrame's painting runs, which draws the frame; QLabel's own painting is skipped, so
        // the full text is never drawn under the cut one.
        QFrame::paintEvent(event);
        QPainter painter(this);
        // The text area is inset by 2 pixels on each side so the text clears the sunken frame.
        // With Qt::ElideLeft, "/data/voice/VoiceData.voc" in a narrow field shows as
        // "…/VoiceData.voc".
        const QRect area = contentsRect().adjusted(2, 0, -2, 0);
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(text(), Qt::ElideLeft, area.width()));
    }
};

// Each call makes a new PathLabel for one path field.
QLabel* PathStatic() { return new PathLabel; }
}  // namespace

CGenerateVoiceDataDlg::CGenerateVoiceDataDlg(CVoicePool& pool, CPCComm& comm, QWidget* parent)
    : CDialogBase(IDD, parent), m_Pool(pool), m_Comm(comm) {
    setWindowTitle("Generate voice data");
    OnCommand(IDC_VOICEGEN_LOAD_ALIASES, [this] { OnLoadAliases(); });
    OnCommand(IDC_VOICEGEN_LOAD_SETTINGS, [this] { OnLoadSettings(); });
    OnCommand(IDC_VOICEGEN_SELECT_VOC, [this] { OnSelectVocFile(); });
    OnCommand(IDC_VOICEGEN_SELECT_H, [this] { OnSelectHFile(); });
    OnCommand(IDC_VOICEGEN_PLAY_PHRASE, [this] { OnPlayPhrase(); });
    OnCommand(IDC_VOICEGEN_PLAY_SEQUENCE, [this] { OnPlaySequence(); });
    OnCommand(IDC_VOICEGEN_PLAY_ACTION, [this] { OnPlayAction(); });
    OnCommand(IDC_VOICEGEN_PLAY_ALL_PHRASES, [this] { OnPlayAllPhrases(); });
    OnCommand(IDC_VOICEGEN_PLAY_ALL_ACTIONS, [this] { OnPlayAllActions(); });
    // Both radio buttons route to OnTestTarget, which rereads the choice from the PC button.
    OnCommand(IDC_VOICEGEN_TEST_PC, [this] { OnTestTarget(); });
    OnCommand(IDC_VOICEGEN_TEST_DEVICE, [this] { OnTestTarget(); });
}

CGenerateVoiceDataDlg::~CGenerateVoiceDataDlg() = default;

void CGenerateVoiceDataDlg::BuildControls() {
    // Positions and sizes below are dialog units, as MapDialogRect takes them; the dialog is fixed
    // at 356 by 262 of them.
    setFixedSize(MapDialogRect(0, 0, 356, 262).size());
    const int labelId = 2000;  // the captions need no id of their own; these keep them apart
    auto label = [&](int n, const char* text, int x, int y, int cx) {
        AddControl(labelId + n, new QLabel(text), x, y, cx, 10);
    };
    label(0, "Aliases:", 7, 9, 60);
    AddControl(IDC_VOICEGEN_ALIASES_PATH, PathStatic(), 70, 7, 180, 12);
    AddControl(IDC_VOICEGEN_LOAD_ALIASES, new QPushButton("Load aliases ..."), 256, 6, 93, 14);
    label(1, "Settings:", 7, 27, 60);
    AddControl(IDC_VOICEGEN_LIST_PATH, PathStatic(), 70, 25, 180, 12);
    AddControl(IDC_VOICEGEN_LOAD_SETTINGS, new QPushButton("Load settings ..."), 256, 24, 93, 14);
    label(2, "Voice file:", 7, 45, 60);
    AddControl(IDC_VOICEGEN_VOC_PATH, PathStatic(), 70, 43, 180, 12);
    AddControl(IDC_VOICEGEN_SELECT_VOC, new QPushButton("Select  .voc-file ..."), 256, 42, 93, 14);
    label(3, "Header file:", 7, 63, 60);
    AddControl(IDC_VOICEGEN_H_PATH, PathStatic(), 70, 61, 180, 12);
    AddControl(IDC_VOICEGEN_SELECT_H, new QPushButton("Select .h-file ..."), 256, 60, 93, 14);
    // The generate button is the default, so Enter reaches OnOK and from there
    // OnGenerateVoiceFiles.
    auto* generate = AddControl(IDOK, new QPushButton("Generate Voicefiles"), 7, 82, 110, 16);
    generate->setDefault(true);

    // The group box takes id 2010, clear of the caption ids 2000 to 2007.
    AddControl(labelId + 10, new QGroupBox("Test"), 7, 104, 342, 128);
    AddControl(IDC_VOICEGEN_TEST_PC, new QRadioButton("PC"), 15, 116, 60, 10);
    AddControl(IDC_VOICEGEN_TEST_DEVICE, new QRadioButton("Transmitter"), 80, 116, 80, 10);
    label(4, "Param:", 15, 134, 60);
    AddControl(IDC_VOICEGEN_PARAM, new QLineEdit, 80, 132, 70, 13);
    label(5, "Single Phrase:", 15, 152, 60);
    AddControl(IDC_VOICEGEN_PHRASE, new QLineEdit, 80, 150, 200, 13);
    AddControl(IDC_VOICEGEN_PLAY_PHRASE, new QPushButton("Play"), 286, 149, 55, 14);
    label(6, "Sequence:", 15, 170, 60);
    AddControl(IDC_VOICEGEN_SEQUENCE, new QLineEdit, 80, 168, 200, 13);
    AddControl(IDC_VOICEGEN_PLAY_SEQUENCE, new QPushButton("Play"), 286, 167, 55, 14);
    label(7, "Voiceaction:", 15, 188, 60);
    AddControl(IDC_VOICEGEN_ACTION, new QLineEdit, 80, 186, 200, 13);
    AddControl(IDC_VOICEGEN_PLAY_ACTION, new QPushButton("Play"), 286, 185, 55, 14);
    AddControl(IDC_VOICEGEN_PLAY_ALL_PHRASES, new QPushButton("Play all phrases"), 80, 208, 95, 14);
    AddControl(IDC_VOICEGEN_PLAY_ALL_ACTIONS, new QPushButton("Play all actions"), 185, 208, 95, 14);
    // Quit carries IDCANCEL and so reaches OnQuit through OnCancel, which saves the test fields
    // before the dialog ends.
    AddControl(IDCANCEL, new QPushButton("Quit"), 276, 240, 73, 16);
}

bool CGenerateVoiceDataDlg::OnInitDialog() {
    IProfile& profile = AppProfile();
    // Each path falls back to a file in the working directory when the profile has none.
    m_Paths.aliases = profile.GetProfileString(kPath, "AliasesFileName", "./voicealises.txt");
    m_Paths.list = profile.GetProfileString(kPath, "SettingsFileName", "./VoiceList.xml");
    m_Paths.voc = profile.GetProfileString(kPath, "VocFileName", "./VoiceData.voc");
    m_Paths.header = profile.GetProfileString(kPath, "HFileName", "./VoiceData.h");
    ShowPath(IDC_VOICEGEN_ALIASES_PATH, m_Paths.aliases);
    ShowPath(IDC_VOICEGEN_LIST_PATH, m_Paths.list);
    ShowPath(IDC_VOICEGEN_VOC_PATH, m_Paths.voc);
    ShowPath(IDC_VOICEGEN_H_PATH, m_Paths.header);
    SetDlgItemText(IDC_VOICEGEN_PARAM, std::to_string(profile.GetProfileInt(kSoundcheck, "Param", 5432)));
    SetDlgItemText(IDC_VOICEGEN_PHRASE, profile.GetProfileString(kSoundcheck, "Phrase", "PhraseID_Signed_P_1"));
    SetDlgItemText(IDC_VOICEGEN_SEQUENCE,
                   profile.GetProfileString(kSoundcheck, "Sequence",
                                            "PhraseID_Empfaenger, PhraseID_Akku, PhraseID_2, PhraseID_Unsigned_1, "
                                            "PhraseID_Volt"));
    SetDlgItemText(IDC_VOICEGEN_ACTION, profile.GetProfileString(kSoundcheck, "Action", "Action_WarningRxVoltage_2"));
    // Any nonzero IsTestPC means the PC. Both radio buttons are set here so that exactly one of
    // them starts checked.
    m_bTestOnPC = profile.GetProfileInt(kSoundcheck, "IsTestPC", 1) != 0;
    CheckDlgButton(IDC_VOICEGEN_TEST_PC, m_bTestOnPC);
    CheckDlgButton(IDC_VOICEGEN_TEST_DEVICE, !m_bTestOnPC);
    // The aliases are read only after m_Paths.aliases is known, and before the play buttons are
    // enabled.
    ReadAliasFile();
    EnablePlayButtons();
    return true;
}

// The whole path also goes into the tooltip, so it stays readable when PathLabel cuts its
// beginning.
void CGenerateVoiceDataDlg::ShowPath(int staticId, const std::string& path) {
    SetDlgItemText(staticId, path);
    GetDlgItem(staticId)->setToolTip(QString::fromStdString(path));
}

void CGenerateVoiceDataDlg::ReadAliasFile() {
    // Read errors come up as boxes through BoxMessages; the dialog still opens.
    BoxMessages messages(this);
    ::ReadAliasFile(m_Paths.aliases, m_Aliases, messages);
}

// The three single-play buttons need a loaded pool on either target; the two play-all buttons also
// need the PC target.
void CGenerateVoiceDataDlg::EnablePlayButtons() {
    const bool loaded = m_Pool.IsLoaded();
    for (int id : {IDC_VOICEGEN_PLAY_PHRASE, IDC_VOICEGEN_PLAY_ACTION, IDC_VOICEGEN_PLAY_SEQUENCE}) EnableDlgItem(id, loaded);
    // Playing everything is a PC test only.
    EnableDlgItem(IDC_VOICEGEN_PLAY_ALL_PHRASES, loaded && m_bTestOnPC);
    EnableDlgItem(IDC_VOICEGEN_PLAY_ALL_ACTIONS, loaded && m_bTestOnPC);
}

void CGenerateVoiceDataDlg::SelectPath(bool save, const char* filter, const char* extension, const char* key,
                                       std::string& path, int staticId) {
    // An empty result means no file was chosen; path, profile and field then stay as they were.
    const std::optional<std::string> chosen = AskFileName(this, save, "", filter, path, extension);
    if (!chosen) return;
    path = *chosen;
    // The choice goes to the profile at once, so it holds in the next session even if OnQuit never
    // runs.
    AppProfile().WriteProfileString(kPath, key, path);
    ShowPath(staticId, path);
}

void CGenerateVoiceDataDlg::OnLoadAliases() {
    SelectPath(false, "txt files (*.txt)|*.txt||", "txt", "AliasesFileName", m_Paths.aliases,
               IDC_VOICEGEN_ALIASES_PATH);
}

void CGenerateVoiceDataDlg::OnLoadSettings() {
    SelectPath(false, "xml files (*.xml)|*.xml||", "xml", "SettingsFileName", m_Paths.list, IDC_VOICEGEN_LIST_PATH);
}

void CGenerateVoiceDataDlg::OnSelectVocFile() {
    SelectPath(true, "Kestrova voice files (*.voc)|*.voc||", "voc", "VocFileName", m_Paths.voc,
               IDC_VOICEGEN_VOC_PATH);
}

void CGenerateVoiceDataDlg::OnSelectHFile() {
    SelectPath(true, "C include files (*.h)|*.h||", "h", "HFileName", m_Paths.header, IDC_VOICEGEN_H_PATH);
}

void CGenerateVoiceDataDlg::OnGenerateVoiceFiles() {
    // The generate button stays disabled for the whole run, since SaveRunning's wait may let
    // window events in and a second click would start a nested generation.
    EnableDlgItem(IDOK, false);
    // The files may go to a slow pipe, whose wait lets the window's events in.
    const SaveRunning saving;
    BoxMessages messages(this);
    // Comparing the pool's revision before and after tells whether GenerateVoiceFiles changed the
    // pool; the callback fires only then.
    const uint32_t revision = m_Pool.Revision();
    // voc starts as Failed, so the callback gets Failed if GenerateVoiceFiles never sets it.
    VoiceFileWrite voc = VoiceFileWrite::Failed;
    GenerateVoiceFiles(m_Paths, m_Aliases, m_Pool, messages, &voc);
    if (m_Pool.Revision() != revision && m_OnPoolChanged) m_OnPoolChanged(m_Paths.voc, voc);
    // A new image may have loaded the pool, so the play buttons are rechecked.
    EnablePlayButtons();
    EnableDlgItem(IDOK, true);
}

void CGenerateVoiceDataDlg::OnQuit() {
    IProfile& profile = AppProfile();
    // ReadParam also writes the field back in its normalized form before the value is saved.
    profile.WriteProfileInt(kSoundcheck, "Param", ReadParam());
    profile.WriteProfileString(kSoundcheck, "Phrase", GetDlgItemText(IDC_VOICEGEN_PHRASE));
    profile.WriteProfileString(kSoundcheck, "Sequence", GetDlgItemText(IDC_VOICEGEN_SEQUENCE));
    profile.WriteProfileString(kSoundcheck, "Action", GetDlgItemText(IDC_VOICEGEN_ACTION));
    profile.WriteProfileInt(kSoundcheck, "IsTestPC", m_bTestOnPC ? 1 : 0);
    EndDialog(IDCANCEL);
}

// Parses the field as a 64-bit integer and keeps its low 32 bits as a signed value, then shows
// that value. For example, "70000" stays 70000, "4294967295" becomes -1 and "4294967296" becomes
// 0.
int32_t CGenerateVoiceDataDlg::ReadParam() {
    int64_t v = 0;
    ScanInt(GetDlgItemText(IDC_VOICEGEN_PARAM), v);
    const int32_t param = int32_t(uint32_t(uint64_t(v)));
    SetDlgItemText(IDC_VOICEGEN_PARAM, std::to_string(param));
    return param;
}

void CGenerateVoiceDataDlg::OnPlayPhrase() {
    const int32_t param = ReadParam();
    bool alias = false;
    // ParseVoiceId sets alias when the text named an alias. Otherwise the field is rewritten as
    // the id read as signed 16-bit, so 65535 shows as -1.
    const uint16_t id = ParseVoiceId(m_Aliases, GetDlgItemText(IDC_VOICEGEN_PHRASE), &alias);
    if (!alias) SetDlgItemText(IDC_VOICEGEN_PHRASE, std::to_string(int16_t(id)));
    if (m_bTestOnPC) {
        // On the PC a single phrase is played as a sequence of one id, spoken with param.
        m_Pool.PlayVoiceSequence(&id, 1, param);
    } else {
        // For the transmitter, VoiceTestData packs param and the id, and the result goes to
        // ADDR_TX as ACTION_PLAY_SEQUENCE.
        const std::vector<uint8_t> data = VoiceTestData(uint32_t(param), {id});
        m_Comm.SendAction(ADDR_TX, ACTION_PLAY_SEQUENCE, uint32_t(data.size()), data.data(), kDeviceTimeoutMs);
    }
}

void CGenerateVoiceDataDlg::OnPlaySequence() {
    const int32_t param = ReadParam();
    // The whole field becomes ids through the aliases. On the PC any number of ids is played; only
    // the transmitter path has a limit.
    const std::vector<uint16_t> ids = ParseVoiceSequence(m_Aliases, GetDlgItemText(IDC_VOICEGEN_SEQUENCE));
    if (m_bTestOnPC) {
        m_Pool.PlayVoiceSequence(ids.data(), uint32_t(ids.size()), param);
        return;
    }
    // The link would refuse the frame without a word.
    if (ids.size() > kMaxDeviceTestIds) {
        ShowMessageBox(this,
                       "The sequence has " + std::to_string(ids.size()) + " entries; a test on the transmitter takes " +
                           std::to_string(kMaxDeviceTestIds) + " at most.",
                       "Error", MB_OK | MB_ICONERROR);
        return;
    }
    const std::vector<uint8_t> data = VoiceTestData(uint32_t(param), ids);
    m_Comm.SendAction(ADDR_TX, ACTION_PLAY_SEQUENCE, uint32_t(data.size()), data.data(), kDeviceTimeoutMs);
}

void CGenerateVoiceDataDlg::OnPlayAction() {
    const int32_t param = ReadParam();
    bool alias = false;
    const uint16_t id = ParseVoiceId(m_Aliases, GetDlgItemText(IDC_VOICEGEN_ACTION), &alias);
    if (!alias) SetDlgItemText(IDC_VOICEGEN_ACTION, std::to_string(int16_t(id)));
    if (m_bTestOnPC) {
        // The PC says the action with param. The transmitter frame below carries only the id, as
        // two little-endian bytes: id 0x1234 goes out as 34 12.
        m_Pool.SayValue(id, uint32_t(param));
    } else {
        uint8_t data[2];
        PutU16LE(data, id);
        m_Comm.SendAction(ADDR_TX, ACTION_SAY_VALUE, sizeof data, data, kDeviceTimeoutMs);
    }
}

void CGenerateVoiceDataDlg::OnPlayAllPhrases() {
    const int32_t param = ReadParam();
    // Disabled for the loop; EnablePlayButtons at the end enables it again by the usual rules.
    EnableDlgItem(IDC_VOICEGEN_PLAY_ALL_PHRASES, false);
    const uint32_t count = m_Pool.PhraseCount();
    // Walks the pool's phrase table by index and plays each PhraseId alone with the same param.
    // The handler returns only after the last phrase.
    for (uint32_t i = 0; i < count; ++i) {
        const uint16_t id = m_Pool.PhraseId(i);
        m_Pool.PlayVoiceSequence(&id, 1, param);
    }
    EnablePlayButtons();
}

void CGenerateVoiceDataDlg::OnPlayAllActions() {
    const int32_t param = ReadParam();
    EnableDlgItem(IDC_VOICEGEN_PLAY_ALL_ACTIONS, false);
    const uint32_t count = m_Pool.VoiceActionCount();
    for (uint32_t i = 0; i < count; ++i) {
        const uint16_t id = m_Pool.VoiceActionId(i);
        // On the transmitter, each send is followed by m_nActionPauseMs of sleep on the calling
        // thread (2000 ms by default) before the next action goes out.
        if (m_bTestOnPC) {
            m_Pool.SayValue(id, uint32_t(param));
        } else {
            uint8_t data[2];
            PutU16LE(data, id);
            m_Comm.SendAction(ADDR_TX, ACTION_SAY_VALUE, sizeof data, data, kDeviceTimeoutMs);
            std::this_thread::sleep_for(std::chrono::milliseconds(m_nActionPauseMs));
        }
    }
    EnablePlayButtons();
}

void CGenerateVoiceDataDlg::OnTestTarget() {
    // Only the PC button is read; the transmitter button is taken as its opposite.
    m_bTestOnPC = IsDlgButtonChecked(IDC_VOICEGEN_TEST_PC);
    EnablePlayButtons();
}
