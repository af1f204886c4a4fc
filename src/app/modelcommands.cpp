// The shell's half of the model commands: the file dialogs and error boxes around the model
// file reader and writer, and the new-model dialog.
#include <optional>

#include "app/vorlantaapp.h"
#include "app/vorlantadlg.h"
#include "pages/device/rxdialog.h"
#include "platform/gui/dialogs.h"
#include "platform/profile.h"
#include "platform/saveguard.h"
#include "setup/modelfile.h"
#include "setup/newmodeldlg.h"

namespace {
// The chosen model file; the model path and folder follow it (and the folder is stored) before
// the file is touched. None when the user cancels.
std::optional<std::string> ChooseModelFile(CVorlantaApp& app, bool save) {
    const std::string initial = app.m_bModelOpen ? app.m_strModelPath : std::string();
    std::string start = app.m_strConfigPath;
    if (!initial.empty()) start = initial.find('/') == std::string::npos ? start + "/" + initial : initial;
    std::optional<std::string> path = AskFileName(app.m_pMainDlg, save, std::string(), app.Phrase(20104), start, "kst");
    if (!path) return std::nullopt;
    app.m_strModelPath = *path;
    const size_t slash = path->rfind('/');
    app.m_strConfigPath = slash == std::string::npos ? std::string() : path->substr(0, slash);
    AppProfile().WriteProfileString("Setup", "ConfigPath", app.m_strConfigPath);
    return path;
}

void ShowModelError(CVorlantaApp& app, ModelFileStatus status, const SetupFileFault& fault) {
    const std::string text = ModelFileMessage(status, fault, app.m_strModelPath,
                                              app.GetRxTypeName(app.m_RxHardwareInfo.DeviceType),
                                              [&](int id) { return app.Phrase(id); });
    ShowMessageBox(nullptr, text, app.Phrase(1002), MB_OK | MB_ICONERROR);
}
}  // namespace

bool CVorlantaApp::SaveModelFile(bool askForName) {
    const SaveRunning saving;
    const std::string earlierPath = m_strModelPath;
    if ((askForName || !m_bModelOpen) && !ChooseModelFile(*this, true)) return false;
    // The description is the receiver page's text as it stands. A page without a tab is
    // never filled, so its empty text must not replace the model's description.
    std::optional<std::string> description;
    if (m_pMainDlg && m_pMainDlg->HasTab(&m_pMainDlg->m_RxPage))
        description = m_pMainDlg->m_RxPage.GetDlgItemText(IDC_RX_COMMENT);
    SetupFileFault fault;
    const ModelFileStatus status = WriteModelFile(*this, m_strModelPath, description ? &*description : nullptr, &fault);
    if (status != ModelFileStatus::Good) {
        // The old file and the modified mark stay, and so does the name: the title and a later
        // save name the model's file, not the one that failed.
        ShowModelError(*this, status, fault);
        m_strModelPath = earlierPath;
        UpdateTitle();
        return false;
    }
    return true;
}

bool CVorlantaApp::OpenModelFile(bool askForFile, bool apply) {
    if (askForFile && !ChooseModelFile(*this, false)) return false;
    SetupFileFault fault;
    const ModelFileStatus status = ReadModelFile(*this, m_strModelPath, apply, &fault);
    if (status == ModelFileStatus::Good) return true;
    ShowModelError(*this, status, fault);
    return false;
}

bool CVorlantaApp::CreateNewModel() {
    CNewModel dialog;
    if (dialog.DoModal() != IDOK) return false;
    ApplyNewModel(dialog.m_nRxType, dialog.m_nTxType);
    return true;
}
