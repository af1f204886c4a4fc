// The floor of the start-up benchmark: a Qt Widgets program that shows one window holding tab
// pages of common controls, so that its start-up does the kinds of work the program's does
// (libraries, fonts, widgets, layouts) and meets a busy machine as the program's does. A bare
// window's start-up was mostly the libraries' loading: it grew with load far more than the
// program's, and the ratio moved from 2.3 to 2.6 on a quiet machine down to 1.7 on a busy one.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // About 1.15 times the instructions the program executes until its window is shown.
    constexpr int pages = 5, rows = 20;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* tabs = new QTabWidget;
    layout->addWidget(tabs);
    for (int p = 0; p < pages; ++p) {
        auto* page = new QWidget;
        auto* grid = new QGridLayout(page);
        for (int r = 0; r < rows; ++r) {
            grid->addWidget(new QLabel(QStringLiteral("Setting %1.%2").arg(p + 1).arg(r + 1)), r, 0);
            auto* choice = new QComboBox;
            for (int i = 0; i < 8; ++i) choice->addItem(QStringLiteral("Choice %1").arg(i + 1));
            grid->addWidget(choice, r, 1);
            auto* value = new QSpinBox;
            value->setRange(-1000, 1000);
            grid->addWidget(value, r, 2);
            grid->addWidget(new QCheckBox(QStringLiteral("On")), r, 3);
            grid->addWidget(new QLineEdit(QStringLiteral("Text %1").arg(r + 1)), r, 4);
        }
        tabs->addTab(page, QStringLiteral("Page %1").arg(p + 1));
    }
    window.resize(1024, 700);
    window.show();
    return app.exec();
}
