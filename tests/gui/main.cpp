// GUI tests run without a display, and no modal window ever waits for a user.
#include <gtest/gtest.h>

#include <QApplication>

#include <clocale>

#include "platform/gui/dialogs.h"

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    DialogScript unattended;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
