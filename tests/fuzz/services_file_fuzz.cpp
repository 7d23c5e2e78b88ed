// The services file: any content gives a complete set of services and never throws. A file that cannot
// be used gives the defaults with an error; the records never quote the file's content (it holds
// credentials); and what is read, written back as a file, reads back the same without a record.

#include "common_utils/services.hpp"
#include "fuzz_support.hpp"

#include <nlohmann/json.hpp>

#include <regex>

namespace {

nlohmann::json asFile(const services::Services& s) {
    nlohmann::json credentials = nlohmann::json::array();
    for (const services::GaCredentials& pair : s.gaCredentials) {
        credentials.push_back({{"measurementId", pair.measurementId}, {"apiSecret", pair.apiSecret}});
    }
    return {{"updateService", s.updateService},     {"helpPage", s.helpPage},
            {"googleAnalytics", s.googleAnalytics}, {"sensorsAnalytics", s.sensorsAnalytics},
            {"supportEmail", s.supportEmail},       {"googleAnalyticsCredentials", credentials}};
}

bool same(const services::Services& a, const services::Services& b) {
    for (std::size_t i = 0; i < a.gaCredentials.size(); ++i) {
        if (a.gaCredentials[i].measurementId != b.gaCredentials[i].measurementId ||
            a.gaCredentials[i].apiSecret != b.gaCredentials[i].apiSecret) {
            return false;
        }
    }
    return a.updateService == b.updateService && a.helpPage == b.helpPage &&
           a.googleAnalytics == b.googleAnalytics && a.sensorsAnalytics == b.sensorsAnalytics &&
           a.supportEmail == b.supportEmail;
}

// Every record the reading may give: they name keys, the file's path and a byte position, never a value.
bool isKnownNote(const services::Note& note, const std::string& path) {
    if (!note.error) {
        for (const char* key : {"updateService", "helpPage", "googleAnalytics", "sensorsAnalytics",
                                "supportEmail", "measurementId", "apiSecret"}) {
            if (note.text == "services file: \"" + std::string(key) + "\" is not a text; the default stays") {
                return true;
            }
        }
        return note.text == "services file: \"googleAnalyticsCredentials\" is not a list; the defaults stay";
    }
    const std::string prefix = "services file " + path + " ";
    if (note.text.rfind(prefix, 0) != 0) {
        return false;
    }
    static const std::regex error("does not hold an object; the defaults apply|"
                                  "is malformed near byte [0-9]+; the defaults apply|"
                                  "cannot be read; the defaults apply");
    return std::regex_match(note.text.substr(prefix.size()), error);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::silenceLog();
    const std::string content(fuzz::asText(data, size));
    const std::filesystem::path file = fuzz::scratchFolder() / "vexac_services.json";
    fuzz::writeFile(file, content);

    std::vector<services::Note> notes;
    const services::Services read = services::loadFrom(file, notes);
    bool error = false;
    for (const services::Note& note : notes) {
        FUZZ_CHECK(isKnownNote(note, file.string()),
                   "unexpected record " + fuzz::quoted(note.text) + " for " + fuzz::quoted(content));
        error = error || note.error;
    }
    if (error) {
        FUZZ_CHECK(notes.size() == 1, "more than the one error record for " + fuzz::quoted(content));
        FUZZ_CHECK(same(read, services::defaults()), "a file with an error changed a service");
    }

    // The services as read, written as a file of their own, read back the same and quietly.
    fuzz::writeFile(file, asFile(read).dump());
    std::vector<services::Note> again;
    const services::Services reread = services::loadFrom(file, again);
    FUZZ_CHECK(again.empty() && same(read, reread),
               "the services read do not read back from " + fuzz::quoted(content));
    return 0;
}
