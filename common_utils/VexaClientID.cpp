#include "common_utils/VexaClientID.hpp"

#include "util/platform.hpp"

#include <cstdio>
#include <fstream>
#include <optional>
#include <system_error>

namespace analytics {

namespace {

std::string trimmed(const std::string& text) {
    constexpr const char* kBlanks = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(kBlanks);
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// The file's first line, trimmed; nullopt when the file cannot be read.
std::optional<std::string> readFirstLine(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string line;
    std::getline(in, line);
    return trimmed(line);
}

// Writes `id` to a private temporary file and links it in as `file` only when no file of that name
// exists: a concurrent writer's id is never replaced.
void persistWithoutReplacing(const std::filesystem::path& file, const std::string& id) {
    std::error_code error;
    const std::filesystem::path temporary =
        file.parent_path() / ("cid.dat." + platform::guidToString(platform::newGuid()) + ".tmp");
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) {
            return;
        }
        out << id;
        out.close();
        if (!out) {
            std::filesystem::remove(temporary, error);
            return;
        }
    }
    std::filesystem::create_hard_link(temporary, file, error); // fails when the file exists
    std::filesystem::remove(temporary, error);
}

} // namespace

std::string newClientId() {
    const platform::Guid guid = platform::newGuid();
    char text[33];
    std::snprintf(text, sizeof text, "%08X%04X%04X%02X%02X%02X%02X%02X%02X%02X%02X",
                  static_cast<unsigned>(guid.data1), static_cast<unsigned>(guid.data2),
                  static_cast<unsigned>(guid.data3), guid.data4[0], guid.data4[1], guid.data4[2],
                  guid.data4[3], guid.data4[4], guid.data4[5], guid.data4[6], guid.data4[7]);
    return text;
}

std::string loadOrCreateClientId(const std::filesystem::path& localAppDataFolder) {
    try {
        if (localAppDataFolder.empty()) {
            return newClientId(); // no folder: nothing is written anywhere
        }
        const std::filesystem::path folder = localAppDataFolder / "vexa_launcher";
        const std::filesystem::path file = folder / "cid.dat";
        if (const auto existing = readFirstLine(file); existing && !existing->empty()) {
            return *existing; // other programs share it: kept as it is
        }
        const std::string id = newClientId();
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        // A file without an id (empty, or a blank line) makes way for one, unless another process has
        // written one meanwhile.
        if (const auto blank = readFirstLine(file); blank && blank->empty()) {
            std::filesystem::remove(file, error);
        }
        persistWithoutReplacing(file, id);
        // Whoever linked the file first wins; every process uses the id that is kept.
        if (const auto kept = readFirstLine(file); kept && !kept->empty()) {
            return *kept;
        }
        return id;
    } catch (...) {
        return newClientId();
    }
}

std::string client_id() {
    static const std::string id = loadOrCreateClientId(platform::localAppDataFolder());
    return id;
}

} // namespace analytics
