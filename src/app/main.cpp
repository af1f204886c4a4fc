#include <QApplication>

#include <clocale>
#include <cstdio>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // Qt sets the process locale from the environment; numbers in files are always read with ".".
    std::setlocale(LC_NUMERIC, "C");
    std::fprintf(stderr, "vorlanta: the main window is not built yet; only the core library exists so far.\n");
    return 1;
}
