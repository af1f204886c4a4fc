// Anchors the GUI library; the Qt version it was built against is shown by the About box.
#include <QtGlobal>

const char* GuiQtVersion() { return QT_VERSION_STR; }
