// The program's style: the platform's own, except for the standard icons that the main window
// asks for at start-up. Qt reads those from image files in its resources, and reading an
// image file loads every image-format plugin (and the JPEG library) to ask each whether it
// reads the format; drawn here, start-up loads none of them.
#pragma once

#include <QProxyStyle>

class ProgramStyle : public QProxyStyle {
public:
    // Takes base over.
    explicit ProgramStyle(QStyle* base);
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const override;
};
