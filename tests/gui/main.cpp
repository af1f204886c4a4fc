// GUI tests run without a display, and no modal window ever waits for a user.
#include <gtest/gtest.h>

#include <QApplication>

#include <clocale>

#include "platform/gui/dialogs.h"
#include "platform/keeplibraries.h"

int main(int argc, char* argv[]) {
    // A test that needs OpenGL runs under xvfb-run with VORLANTA_TEST_PLATFORM=xcb.
    const QByteArray platform = qgetenv("VORLANTA_TEST_PLATFORM");
    qputenv("QT_QPA_PLATFORM", platform.isEmpty() ? QByteArray("offscreen") : platform);
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    DialogScript unattended;
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // Before QApplication closes the display, which unloads the OpenGL driver under xcb.
    KeepLoadedLibrariesToExit();
    return result;
}
