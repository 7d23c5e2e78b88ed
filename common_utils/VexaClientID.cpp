#include "common_utils/VexaClientID.hpp"
#include "util/PathText.hpp"

#include "util/Log.hpp"
#include "util/platform.hpp"

#include <cstdio>
#include <fstream>
#include <optional>
#include <system_error>

namespace analytics {

namespace {

// An id is 32 characters; the first line of a file other programs share must end within this many
// bytes, or the file is not one the add-on uses.
constexpr std::size_t kMaxIdFileBytes = 256;

std::string trimmed(const std::string& text) {
    constexpr const char* kBlanks = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(kBlanks);
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

struct IdFile {
    enum class State { Missing, Blank, Id, Unusable };
    State state = State::Missing;
    std::string id; // State::Id: the first line, trimmed
};

// The file's first line, read from a regular file only (no link followed, no FIFO waited on) and only
// when it ends within kMaxIdFileBytes.
IdFile readIdFile(const std::filesystem::path& file) {
    const platform::SmallFileRead read = platform::readSmallRegularFile(file, kMaxIdFileBytes);
    switch (read.result) {
    case platform::SmallFileRead::Result::Missing:
        return {IdFile::State::Missing, {}};
    case platform::SmallFileRead::Result::Read:
        break;
    default:
        return {IdFile::State::Unusable, {}};
    }
    const std::size_t lineEnd = read.bytes.find('\n');
    if (lineEnd == std::string::npos && !read.whole) {
        return {IdFile::State::Unusable, {}};
    }
    std::string id = trimmed(read.bytes.substr(0, lineEnd));
    if (id.empty()) {
        return {IdFile::State::Blank, {}};
    }
    return {IdFile::State::Id, std::move(id)};
}

std::filesystem::path privateName(const std::filesystem::path& file, const char* suffix) {
    return file.parent_path() / ("cid.dat." + platform::guidToString(platform::newGuid()) + suffix);
}

// Puts `id` in place as `file` only when no file of that name exists: a concurrent writer's id is never
// replaced. A private temporary file is linked in, so a reader never sees a half-written id; where the
// file system has no hard links (FAT volumes, some network folders) the file is created exclusively.
void storeWithoutReplacing(const std::filesystem::path& file, const std::string& id, const LinkFile& link) {
    std::error_code error;
    const std::filesystem::path temporary = privateName(file, ".tmp");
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
    const std::error_code linked = link(temporary, file); // fails when the file exists
    std::filesystem::remove(temporary, error);
    if (linked && linked != std::errc::file_exists) {
        (void)platform::createFileExclusively(file, id);
    }
}

// Takes a blank file out of the way. It is moved aside in one step and looked at there: when another
// process stored its id in that file meanwhile, the id is put back, never deleted.
void removeBlankFile(const std::filesystem::path& file, const LinkFile& link) {
    std::error_code error;
    const std::filesystem::path aside = privateName(file, ".blank");
    std::filesystem::rename(file, aside, error);
    if (error) {
        return;
    }
    if (const IdFile moved = readIdFile(aside); moved.state == IdFile::State::Id) {
        storeWithoutReplacing(file, moved.id, link);
    }
    std::filesystem::remove(aside, error);
}

std::error_code hardLink(const std::filesystem::path& existing, const std::filesystem::path& link) {
    std::error_code error;
    std::filesystem::create_hard_link(existing, link, error);
    return error;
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

std::string loadOrCreateClientId(const std::filesystem::path& localAppDataFolder,
                                 const ClientIdSteps& steps) {
    try {
        if (localAppDataFolder.empty()) {
            return newClientId(); // no folder: nothing is written anywhere
        }
        const std::filesystem::path folder = localAppDataFolder / "vexa_launcher";
        const std::filesystem::path file = folder / "cid.dat";
        const IdFile existing = readIdFile(file);
        if (existing.state == IdFile::State::Id) {
            return existing.id; // other programs share it: kept as it is
        }
        if (existing.state == IdFile::State::Unusable) {
            // Not a regular file, or not a short one: left alone, and never quoted.
            VEXA_LOG_WARN("client id file {} is not usable; this run uses a new id", util::utf8Path(file));
            return newClientId();
        }
        const std::string id = newClientId();
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (existing.state == IdFile::State::Blank) {
            if (steps.beforeBlankRemoved) {
                steps.beforeBlankRemoved();
            }
            removeBlankFile(file, steps.link ? steps.link : LinkFile(hardLink));
        }
        storeWithoutReplacing(file, id, steps.link ? steps.link : LinkFile(hardLink));
        // Whoever stored the file first wins; every process uses the id that is kept.
        if (const IdFile kept = readIdFile(file); kept.state == IdFile::State::Id) {
            return kept.id;
        }
        return id;
    } catch (...) {
        return newClientId();
    }
}

std::string loadOrCreateClientId(const std::filesystem::path& localAppDataFolder) {
    return loadOrCreateClientId(localAppDataFolder, ClientIdSteps{});
}

std::string client_id() {
    static const std::string id = loadOrCreateClientId(platform::localAppDataFolder());
    return id;
}

} // namespace analytics
