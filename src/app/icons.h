// The program's own icons, drawn in code: the program icon (128) and the status bar's link
// and device icons (137 to 139, 154 to 156).
#pragma once

#include <QIcon>

QIcon ProgramIcon();
// A 16x16 status icon by its number; an empty icon for any other number.
QIcon StatusIcon(int iconId);
