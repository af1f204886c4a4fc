// Libraries that stay loaded until the process ends.
#pragma once

// Every library loaded now stays loaded to the end, whoever closes it later. The OpenGL
// driver is unloaded when the display closes; what it keeps until exit would then reach the
// leak checker with no library left to name in a suppression.
void KeepLoadedLibrariesToExit();
