// The GUI half of the application object: start-up, shutdown, combo boxes and popup menus.
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QPalette>

#include <filesystem>
#include <memory>

#include "app/lang.h"
#include "app/menuresources.h"
#include "app/optionsstore.h"
#include "app/popupmenu.h"
#include "app/startup.h"
#include "app/vorlantaapp.h"
#include "app/vorlantadlg.h"
#include "platform/format.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/drawing.h"
#include "platform/gui/menus.h"
#include "platform/instancelock.h"
#include "platform/profile.h"
#include "platform/trace.h"

namespace {
// The profile section holding the language, the config path and other program settings.
const char kSetup[] = "Setup";

bool FileExists(const std::string& path) {
    std::error_code ec;
    // The error_code overload gives false instead of throwing; a directory is not counted as a
    // file.
    return std::filesystem::is_regular_file(path, ec);
}

void ShowFileNotFound(const std::string& fileName, bool languageFile) {
    const std::string text = std::string(languageFile ? "Could not find language file " : "Could not find layout file ") +
                             "\"" + fileName + "\"";
    ShowMessageBox(nullptr, text, "file not found", MB_OK);
}
}  // namespace

void CVorlantaApp::ApplyLanguageLocale() {
    const std::string locale = Phrase(3);
    // The separator is set first, so it holds even when no translations load, which is only
    // logged.
    SetUiDecimalSeparator(DecimalSeparatorForLocale(locale));
    if (!LoadPlatformTranslations(LanguageCodeForLocale(locale)))
        Trace("No Qt translations for \"%s\": its buttons and file dialogs stay in English\n", locale.c_str());
}

bool CVorlantaApp::InitInstance(const StartupEnvironment& env) {
    // The language table, from the program's folder (main may have read it already), else
    // from the working directory; the layout file is taken from the same folder.
    std::shared_ptr<CLang> lang = env.programLang;
    std::string folder;
    // A preloaded table counts only with a program folder, since the layout file is looked up
    // beside it. Example: programLang set and programFolder empty means a new table is loaded from
    // the current folder.
    if (lang && !env.programFolder.empty()) {
        folder = env.programFolder;
    } else {
        lang = std::make_shared<CLang>();
        if (!env.programFolder.empty() && lang->Load(env.programFolder + "/Lang.txt"))
            folder = env.programFolder;
        else if (lang->Load(env.currentFolder + "/Lang.txt"))
            folder = env.currentFolder;
        else {
            ShowFileNotFound("Lang.txt", true);
            return false;
        }
    }
    // Layout.xml must lie beside the Lang.txt that was used; without it start-up stops.
    m_strLayoutFile = folder + "/Layout.xml";
    if (!FileExists(m_strLayoutFile)) {
        ShowFileNotFound("Layout.xml", false);
        return false;
    }
    // The raw pointer is valid while the local lang owns the table; both are dropped together
    // after the dialog.
    m_pLang = lang.get();
    // The second language unless the stored one is a language of this file.
    m_pLang->SetLanguage(1);
    m_pLang->SetLanguage(AppProfile().GetProfileInt(kSetup, "Language", 1));

    // An existing lock object is reused if InitInstance runs again.
    if (!m_pInstanceLock) m_pInstanceLock = std::make_unique<SingleInstanceLock>();
    const std::string lockPath = env.lockPath.empty() ? SingleInstanceLock::DefaultPath() : env.lockPath;
    switch (m_pInstanceLock->Acquire(lockPath)) {
        case SingleInstanceLock::Result::Acquired:
            break;
        case SingleInstanceLock::Result::HeldElsewhere:
            ShowMessageBox(nullptr, Phrase(1011), Phrase(1002), MB_OK);
            // Cleared because lang, the table's only owner here, is destroyed on return.
            m_pLang = nullptr;
            return false;
        // No lock could be made: start-up goes on without one.
        case SingleInstanceLock::Result::Unavailable:
            Trace("No instance lock at %s: starting unguarded\n", lockPath.c_str());
            break;
    }
    // This follows SetLanguage, since the locale is phrase 3 of the language just chosen.
    ApplyLanguageLocale();

    auto options = std::make_unique<COptionsStore>();
    options->Load(m_strLayoutFile, "options");
    m_pOptions = options.get();
    LoadDeviceTypes(*m_pOptions);
    // Device types load first, and InitDataModel below depends on that order: it reads their rows.
    LoadProgramOptions(*m_pOptions, *m_pLang, ColorToRef(QApplication::palette().color(QPalette::Button)), *this);

    InitDataModel(env.currentFolder);
    m_strConfigPath = AppProfile().GetProfileString(kSetup, "ConfigPath", env.currentFolder);
    // A key missing from the options reports false and leaves value unchanged.
    BuildMeasValueTable([this](const std::string& key, int& value) {
        int32_t v = 0;
        if (!m_pOptions->GetInt(key, v)) return false;
        value = v;
        return true;
    });

    {
        // The dialog's constructor registers it as the shell; DoModal runs the whole session.
        auto dialog = std::make_unique<CVorlantaDlg>();
        m_pMainDlg = dialog.get();
        dialog->DoModal();
        // The language table and the options go first; the dialog's destruction uses neither.
        m_pLang = nullptr;
        lang.reset();
        m_pOptions = nullptr;
        options.reset();
    }
    m_pMainDlg = nullptr;
    // Every path out of start-up returns false, including a normal session that has already run.
    return false;
}

int CVorlantaApp::ExitInstance() { return 0; }

uintptr_t CVorlantaApp::GetComboSelData(QComboBox* box, uintptr_t defaultValue) {
    const int index = box->currentIndex();
    // With no current item (index -1) the default is returned; AddComboItem stores the data as
    // quintptr.
    return index < 0 ? defaultValue : box->itemData(index).value<quintptr>();
}

int CVorlantaApp::AddComboItem(QComboBox* box, const std::string& text, uintptr_t data, bool select) {
    box->addItem(QString::fromStdString(text), QVariant::fromValue<quintptr>(data));
    // The new item is last, so its index is count minus one.
    const int index = box->count() - 1;
    if (select) box->setCurrentIndex(index);
    return index;
}

int CVorlantaApp::AddComboPhrase(QComboBox* box, int phraseId, uintptr_t data, bool select) {
    return AddComboItem(box, Phrase(phraseId), data, select);
}

QMenu* CVorlantaApp::BuildPopupMenu(const PopupMenuRow* rows) {
    auto* root = new QMenu;
    // The submenus of the previous popup are deleted here; addMenu does not give them to root, so
    // they are tracked apart. The root is the caller's, to be freed with FreePopupMenus.
    for (QMenu* submenu : m_PopupSubmenus) delete submenu;
    m_PopupSubmenus.clear();
    // The rows end at kPopupMenuEnd; a null table gives an empty menu, and unknown kinds are
    // skipped.
    for (; rows && rows->phraseId != kPopupMenuEnd; ++rows) {
        const std::string text = Phrase(int(rows->phraseId));
        switch (rows->kind) {
            case POPUP_SEPARATOR:
                root->addSeparator();
                break;
            case POPUP_COMMAND:
                AppendMenuItem(root, rows->param, text);
                break;
            case POPUP_SUBMENU: {
                auto* submenu = new QMenu(QString::fromStdString(text));
                m_PopupSubmenus.push_back(submenu);
                // A submenu's items come from the menu resource whose id is in param, not from
                // this table.
                AppendMenuRows(submenu, FindMenuResource(int(rows->param)));
                root->addMenu(submenu);
                break;
            }
            default:
                break;
        }
    }
    return root;
}

void CVorlantaApp::FreePopupMenus(QMenu* root) {
    // The list is empty afterwards, so a second call deletes only the root it is given.
    for (QMenu* submenu : m_PopupSubmenus) delete submenu;
    m_PopupSubmenus.clear();
    delete root;
}
