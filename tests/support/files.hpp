#pragma once
// Whole files for the tests: written in one go, read back byte for byte. Plain C++ only, so that the
// Google Test programs, the Windows test program, the benchmarks and the fuzz targets all share it.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

namespace test_support {

// Replaces `file` with exactly `content`, making its folders first. False when it could not be written.
inline bool writeFile(const std::filesystem::path& file, std::string_view content) {
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path());
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    out.close();
    return static_cast<bool>(out);
}

// The file's bytes, or nothing when it cannot be opened.
inline std::optional<std::string> tryReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The file's bytes; empty when it cannot be opened (a missing file reads as an empty one).
inline std::string readFile(const std::filesystem::path& file) {
    return tryReadFile(file).value_or(std::string());
}

} // namespace test_support
