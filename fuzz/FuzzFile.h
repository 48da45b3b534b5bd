#pragma once
// A private folder for the targets that hand their input over as a file.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzz {

inline const std::string& Folder()
{
    static const std::string dir = [] {
        char tmpl[] = "/tmp/veltrin-fuzz-XXXXXX";
        const char* made = mkdtemp(tmpl);
        if (!made)
            std::abort();
        return std::string(made);
    }();
    return dir;
}

// Writes the bytes to `name` in the folder, replacing what was there (with any companions).
inline std::string WriteInput(const char* name, const std::uint8_t* data, std::size_t size)
{
    const std::string path = Folder() + "/" + name;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        std::remove((path + suffix).c_str());
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size)
            std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    return path;
}

}  // namespace fuzz
