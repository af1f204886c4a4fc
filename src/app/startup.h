// Where start-up looks for its files and its instance lock. main() fills it from the running
// program; tests point it at folders of their own.
#pragma once

#include <memory>
#include <string>

class CLang;

struct StartupEnvironment {
    std::string programFolder;  // the folder of the executable
    std::string currentFolder;  // the working directory at start
    std::string lockPath;       // the single-instance lock file; empty: the user's default
    // The language file of programFolder, read already; null: start-up reads it.
    std::shared_ptr<CLang> programLang = nullptr;
};
