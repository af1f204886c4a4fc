// The folder of one fuzz run (or replay) for the files its target writes: made at first use,
// removed with everything in it when the program ends. It lies in memory where the system
// has a memory file system: a target writes a file for every input, and saving a model file
// syncs it to disk, which cost the model-file target most of its time.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

class FuzzFolder {
public:
    static const std::filesystem::path& Path() {
        static const FuzzFolder folder;
        return folder.m_Path;
    }
    static std::string File(const std::string& name) { return (Path() / name).string(); }

    // Writes the input to the file; false when it cannot.
    static bool Write(const std::string& path, const uint8_t* data, size_t size) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return false;
        const bool written = size == 0 || std::fwrite(data, 1, size, f) == size;
        return std::fclose(f) == 0 && written;
    }

private:
    FuzzFolder() {
        const std::filesystem::path memory = "/dev/shm";
        const std::filesystem::path base =
            ::access(memory.c_str(), W_OK) == 0 ? memory : std::filesystem::temp_directory_path();
        std::string pattern = (base / "vorlanta_fuzz_XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        m_Path = pattern;
    }
    ~FuzzFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_Path, ignored);
    }
    std::filesystem::path m_Path;
};
