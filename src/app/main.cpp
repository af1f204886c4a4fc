#include <QApplication>
#include <QDir>

#include <clocale>

#include "app/startup.h"
#include "app/vorlantaapp.h"
#include "platform/gui/settingsprofile.h"
#include "voice/alsasink.h"

int main(int argc, char* argv[]) {
    QApplication qapp(argc, argv);
    // Qt sets the process locale from the environment; numbers in files are always read with ".".
    std::setlocale(LC_NUMERIC, "C");

    SettingsProfile profile;
    SetAppProfile(&profile);
    AlsaVoiceSink sound(SoundDeviceFromEnvironment());
    SetVoiceSink(&sound);
    int result = 0;
    {
        CVorlantaApp app;
        SetTheApp(&app);
        StartupEnvironment environment;
        environment.programFolder = QCoreApplication::applicationDirPath().toStdString();
        environment.currentFolder = QDir::currentPath().toStdString();
        app.InitInstance(environment);
        result = app.ExitInstance();
        SetTheApp(nullptr);
    }
    SetVoiceSink(nullptr);
    SetAppProfile(nullptr);
    return result;
}
