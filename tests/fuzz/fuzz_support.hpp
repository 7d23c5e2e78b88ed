#pragma once
// What the fuzz targets share: a check that stops the run with a message (a finding under libFuzzer, a
// failed test when the corpus is replayed), a scratch folder of the process, and a silent log.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace fuzz {

[[noreturn]] void fail(const char* file, int line, const char* condition, const std::string& detail);

// The input as text, byte for byte.
inline std::string_view asText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// A folder of this process, made on first use and removed when the process ends normally.
const std::filesystem::path& scratchFolder();

// Replaces `file` with exactly `bytes`.
void writeFile(const std::filesystem::path& file, std::string_view bytes);
std::string readFile(const std::filesystem::path& file);

// The add-on logs what it refuses; thousands of inputs a second would flood the terminal.
void silenceLog();

// A text shown in a message: printable ASCII as it is, other bytes as \xNN, at most 200 bytes.
std::string quoted(std::string_view text);

} // namespace fuzz

// `detail` is only evaluated when the check fails.
#define FUZZ_CHECK(condition, detail)                                                                        \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            ::fuzz::fail(__FILE__, __LINE__, #condition, (detail));                                          \
        }                                                                                                    \
    } while (false)
