#include <QApplication>
#include <QDir>

#include <fontconfig/fontconfig.h>

#include <clocale>
#include <filesystem>
#include <locale.h>
#include <memory>
#include <thread>

#include "app/lang.h"
#include "app/layout.h"
#include "app/programstyle.h"
#include "app/startup.h"
#include "app/vorlantaapp.h"
#include "platform/filewrite.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/settingsprofile.h"
#include "platform/gui/writewait.h"
#include "platform/keeplibraries.h"
#include "voice/alsasink.h"

namespace {
// What start-up reads that needs no display: the font configuration (else read when the first
// text is measured), the language file and the layout file of the program's folder. They are
// read beside QApplication's start, which mostly waits for the display server.
class EarlyReads {
public:
    EarlyReads() {
        std::error_code error;
        m_Folder = std::filesystem::read_symlink("/proc/self/exe", error).parent_path().string();
        m_Thread = std::thread([this] { Read(); });
    }
    ~EarlyReads() { Wait(); }

    // The language file of folder, or null when it was not read from there.
    std::shared_ptr<CLang> LangOf(const std::string& folder) {
        Wait();
        return folder == m_Folder ? m_pLang : nullptr;
    }

private:
    void Read() {
        // Numbers in the files read here never depend on the locale, whatever QApplication
        // sets meanwhile.
        const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
        if (c) uselocale(c);
        FcInit();
        if (!m_Folder.empty()) {
            auto lang = std::make_shared<CLang>();
            if (lang->Load(m_Folder + "/Lang.txt")) m_pLang = std::move(lang);
            WithParsedLayoutFile(m_Folder + "/Layout.xml", [](const auto&) {});
        }
        if (c) {
            uselocale(LC_GLOBAL_LOCALE);
            freelocale(c);
        }
    }
    void Wait() {
        if (m_Thread.joinable()) m_Thread.join();
    }

    std::string m_Folder;
    std::shared_ptr<CLang> m_pLang;
    std::thread m_Thread;
};
}  // namespace

int main(int argc, char* argv[]) {
    // A file-size limit or a vanished pipe reader makes a save fail with its reason, never
    // ends the program with the open model.
    LetWritesFailInsteadOfSignals();
    EarlyReads early;
    QApplication qapp(argc, argv);
    // Qt sets the process locale from the environment; numbers in files are always read with ".".
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setStyle(new ProgramStyle(QApplication::style()));

    SettingsProfile profile;
    SetAppProfile(&profile);
    AlsaVoiceSink sound(SoundDeviceFromEnvironment());
    SetVoiceSink(&sound);
    // A save to a slow pipe or device offers a way out while it waits.
    WriteWaitDialog writeWait;
    int result = 0;
    {
        CVorlantaApp app;
        SetTheApp(&app);
        SetDialogPhrases([&app](int id) { return app.Phrase(id); });
        StartupEnvironment environment;
        environment.programFolder = QCoreApplication::applicationDirPath().toStdString();
        environment.currentFolder = QDir::currentPath().toStdString();
        environment.programLang = early.LangOf(environment.programFolder);
        app.InitInstance(environment);
        result = app.ExitInstance();
        SetDialogPhrases(nullptr);
        SetTheApp(nullptr);
    }
    SetVoiceSink(nullptr);
    SetAppProfile(nullptr);
    // Before QApplication closes the display, which unloads the OpenGL driver of the 3D view.
    KeepLoadedLibrariesToExit();
    return result;
}
