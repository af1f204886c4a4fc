// A window's placement kept as a 44-byte raw profile value ("WindowPos", "NewModelPos", ...).
#pragma once

#include <string>

class QWidget;

void SaveWindowPlacement(const QWidget& window, const std::string& section, const std::string& entry);
// Applies the stored placement as it fits the screens there are now (FitPlacement); false (and
// the window untouched) when no value of exactly 44 bytes is stored or its frame cannot be a window.
bool RestoreWindowPlacement(QWidget& window, const std::string& section, const std::string& entry);
