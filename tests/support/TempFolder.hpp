#pragma once
// A fresh folder of its own under the system's temporary folder, removed with everything in it when it
// goes out of scope. Plain C++ only, so that the Google Test programs, the Windows test program, the
// benchmarks and the fuzz targets all share it.

#include "support/files.hpp"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace test_support {

class TempFolder {
public:
    // `tag` goes into the folder's name, to tell whose a folder left behind by a crash is.
    explicit TempFolder(std::string_view tag = "test") : path_(makeFolder(tag)) {}
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

    // Writes `content` to `name` below the folder (making the folders between) and returns its path.
    std::filesystem::path write(const std::filesystem::path& name, std::string_view content) const {
        const std::filesystem::path file = path_ / name;
        if (!writeFile(file, content)) {
            throw std::runtime_error("cannot write " + file.string());
        }
        return file;
    }

private:
    // A name nobody holds yet: tests of several programs run at once, and each program makes many. The
    // name stays short, since some tests build paths near the host's path length limit below it.
    static std::filesystem::path makeFolder(std::string_view tag) {
        static std::atomic<unsigned> made{0};
        std::random_device random;
        const std::filesystem::path base = std::filesystem::temp_directory_path();
        for (int attempt = 0; attempt < 100; ++attempt) {
            char unique[32];
            std::snprintf(unique, sizeof unique, "_%08x%04x", static_cast<unsigned>(random()),
                          made++ & 0xFFFFu);
            std::filesystem::path candidate = base / ("vexa_" + std::string(tag) + unique);
            if (std::filesystem::create_directory(candidate)) {
                return candidate;
            }
        }
        throw std::runtime_error("no fresh temporary folder under " + base.string());
    }

    std::filesystem::path path_;
};

} // namespace test_support
