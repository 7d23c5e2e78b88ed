// The client id file, shared with other programs: any content gives an id and never throws. An id the
// file holds (its first line, trimmed, ending within 256 bytes) is used and the file left as it is; a
// file that cannot be used is left alone; a blank file is replaced by a new id, which the next run
// reads back.

#include "common_utils/VexaClientID.hpp"
#include "fuzz_support.hpp"

#include <algorithm>

namespace {

constexpr std::size_t kMaxIdFileBytes = 256;
constexpr std::string_view kBlanks = " \t\r\n\v\f";

bool isNewId(const std::string& id) {
    return id.size() == 32 && std::all_of(id.begin(), id.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
           });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::silenceLog();
    const std::string content(fuzz::asText(data, size));
    const std::filesystem::path folder = fuzz::scratchFolder();
    std::filesystem::remove_all(folder / "vexa_launcher");
    std::filesystem::create_directories(folder / "vexa_launcher");
    const std::filesystem::path file = folder / "vexa_launcher" / "cid.dat";
    fuzz::writeFile(file, content);

    const std::string id = analytics::loadOrCreateClientId(folder);
    FUZZ_CHECK(!id.empty(), "an empty id for " + fuzz::quoted(content));
    FUZZ_CHECK(id.find('\n') == std::string::npos && kBlanks.find(id.front()) == std::string_view::npos &&
                   kBlanks.find(id.back()) == std::string_view::npos,
               "the id " + fuzz::quoted(id) + " is not trimmed");

    const std::size_t lineEnd = content.find('\n');
    const bool usable = content.size() <= kMaxIdFileBytes || lineEnd < kMaxIdFileBytes;
    const std::string firstLine = content.substr(0, lineEnd);
    const bool blank = firstLine.find_first_not_of(kBlanks) == std::string::npos;
    if (!usable || !blank) {
        // Another program's file: never rewritten.
        FUZZ_CHECK(fuzz::readFile(file) == content, "the file was changed: " + fuzz::quoted(content));
        if (!usable) {
            FUZZ_CHECK(isNewId(id), "an unusable file gave the id " + fuzz::quoted(id));
        } else {
            const std::size_t first = firstLine.find_first_not_of(kBlanks);
            const std::string held = firstLine.substr(first, firstLine.find_last_not_of(kBlanks) - first + 1);
            FUZZ_CHECK(id == held,
                       "the id " + fuzz::quoted(id) + " is not the file's " + fuzz::quoted(content));
        }
    } else {
        FUZZ_CHECK(isNewId(id), "a blank file gave the id " + fuzz::quoted(id));
        FUZZ_CHECK(fuzz::readFile(file) == id, "the new id is not what the file holds");
        FUZZ_CHECK(analytics::loadOrCreateClientId(folder) == id, "the next run reads another id");
    }
    // Nothing but the id file is left behind in the shared folder.
    std::size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "vexa_launcher")) {
        (void)entry;
        ++entries;
    }
    FUZZ_CHECK(entries == 1, "temporary files left beside the id file for " + fuzz::quoted(content));
    return 0;
}
