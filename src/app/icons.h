// The program's own icons, drawn in code: the program icon (128), the status bar's link and
// device icons (137 to 139, 154 to 156) and the 2D plot's buttons (143 to 147).
#pragma once

#include <QIcon>

QIcon ProgramIcon();
// A 16x16 status icon by its number; an empty icon for any other number.
QIcon StatusIcon(int iconId);
// A 16x16 icon of the 2D plot's buttons: 143 zoom out, 144 zoom in, 145 remove value, 146
// add value, 147 settings; an empty icon for any other number.
QIcon PlotIcon(int iconId);
