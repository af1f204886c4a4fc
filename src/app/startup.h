// Where start-up looks for its files and its instance lock. main() fills it from the running
// program; tests point it at folders of their own.
#pragma once

#include <string>

struct StartupEnvironment {
    std::string programFolder;  // the folder of the executable
    std::string currentFolder;  // the working directory at start
    std::string lockPath;       // the single-instance lock file; empty: the user's default
};
