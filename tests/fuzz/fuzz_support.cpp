/*
 * Bodies of the helpers the fuzz targets call. Both file helpers end in fail() when the underlying
 * read or write reports failure, so a target does not go on with content it could not store or
 * load. The scratch folder and the silent logger are function-local statics: the first call sets
 * them up and later inputs in the process reuse them.
 */
#include "fuzz_support.hpp"

#include "support/TempFolder.hpp"
#include "support/files.hpp"

#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>

namespace fuzz {

void fail(const char* file, int line, const char* condition, const std::string& detail) {
    std::fprintf(stderr, "%s:%d: check failed: %s\n  %s\n", file, line, condition, detail.c_str());
    std::fflush(stderr);
    // abort() runs no static destructors, so the scratch folder is not removed after a failed
    // check.
    std::abort();
}

const std::filesystem::path& scratchFolder() {
    static const test_support::TempFolder folder("fuzz");
    return folder.path();
}

void writeFile(const std::filesystem::path& file, std::string_view bytes) {
    if (!test_support::writeFile(file, bytes)) {
        fail(__FILE__, __LINE__, "writeFile", "cannot write " + file.string());
    }
}

std::string readFile(const std::filesystem::path& file) {
    std::optional<std::string> content = test_support::tryReadFile(file);
    if (!content) {
        fail(__FILE__, __LINE__, "readFile", "cannot read " + file.string());
    }
    return std::move(*content);
}

void silenceLog() {
    static const bool silenced = [] {
        spdlog::set_default_logger(
            std::make_shared<spdlog::logger>("fuzz", std::make_shared<spdlog::sinks::null_sink_mt>()));
        return true;
    }();
    (void)silenced;
}

std::string quoted(std::string_view text) {
    std::string out = "\"";
    // The limit counts input bytes, not output: 200 zero bytes become 800 characters.
    for (std::size_t i = 0; i < text.size() && i < 200; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F && c != '\\' && c != '"') {
            out += static_cast<char>(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
        }
    }
    out += text.size() > 200 ? "\"..." : "\"";
    return out;
}

} // namespace fuzz
