/*
 * Builds the voice page: two group boxes holding the command table and the voice-file state label,
 * plus a hidden button. On each language change UpdateLanguageData translates the controls,
 * reloads m_VoicePool from that language's voice-data file and shows the result. ShowGeneratedPool
 * instead takes the state the generator left, without reading the file again. Both paths end in
 * ShowFileStatus, which renders m_FileStatus with the pool's counts.
 */
#include "voice/voicedialog.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/lang.h"
#include "app/vorlantaapp.h"

namespace {
// Layout names paired with control ids for ReplaceLayout; the empty entry ends the table.
const LayoutControl Items[] = {
    {"txtVoiceCommands", IDC_VOICE_COMMANDS},
    {"txtVoiceFile", IDC_VOICE_FILE},
    {"", 0},
};

// Control ids paired with phrase numbers for TranslateDialog; {0, 0} ends the table.
const ID_Match Matches[] = {
    {IDC_VOICE_COMMANDS, 170001},
    {IDC_VOICE_FILE, 170101},
    {0, 0},
};
}  // namespace

CVoiceDialog::CVoiceDialog(QWidget* parent) : CTabDialog(IDD, parent) {}

CVoiceDialog::~CVoiceDialog() = default;

void CVoiceDialog::BuildControls() {
    // The group boxes hold their contents in layouts of their own; the page's layout places
    // the boxes.
    auto* commands = AddControl(IDC_VOICE_COMMANDS, new QGroupBox, 7, 7, 300, 150);
    auto* list = AddControl(IDC_VOICE_LIST, new QTableWidget, 14, 18, 286, 132);
    auto* inCommands = new QVBoxLayout(commands);
    inCommands->addWidget(list);
    auto* file = AddControl(IDC_VOICE_FILE, new QGroupBox, 7, 160, 300, 40);
    auto* state = AddControl(IDC_VOICE_FILE_STATE, new QLabel, 14, 170, 286, 24);
    state->setWordWrap(true);
    state->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* inFile = new QVBoxLayout(file);
    inFile->addWidget(state);
    AddControl(IDC_VOICE_BUTTON, new QPushButton, 250, 205, 50, 14);
    // The button gets an empty action; OnInitDialog hides it.
    OnCommand(IDC_VOICE_BUTTON, [] {});
}

bool CVoiceDialog::OnInitDialog() {
    ShowDlgItem(IDC_VOICE_BUTTON, false);
    return true;
}

void CVoiceDialog::LoadLayout() { ReplaceLayout("Voice", Items); }

void CVoiceDialog::UpdateLanguageData() {
    CVorlantaApp& app = TheApp();
    if (app.m_pLang) app.m_pLang->TranslateDialog(this, Matches);
    // Without a language object the index is -1, which LoadVoiceFile treats as naming no file, so
    // the pool is left empty and the state is NoneNamed.
    const int language = app.m_pLang ? app.m_pLang->GetLanguage() : -1;
    // Only the first kVoiceFileSlots languages have a voice-data file.
    m_FileStatus = LoadVoiceFile(m_VoicePool, app.m_strVoiceFiles, kVoiceFileSlots, language, app.m_strLayoutFile);
    ShowFileStatus();
}

void CVoiceDialog::ShowGeneratedPool(const std::string& vocPath, VoiceFileWrite voc) {
    m_FileStatus = GeneratedPoolStatus(m_VoicePool, vocPath, voc);
    ShowFileStatus();
}

void CVoiceDialog::ShowFileStatus() {
    CVorlantaApp& app = TheApp();
    SetDlgItemText(IDC_VOICE_FILE_STATE,
                   VoiceFileStatusText(m_FileStatus, m_VoicePool, [&](int id) { return app.Phrase(id); }));
}
