#include "common_utils/services.hpp"
#include "util/PathText.hpp"
#include "util/platform.hpp"

#include "util/Log.hpp"
#include "util/setting_mgr.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <system_error>
#include <vector>

namespace services {

namespace {

// Changes the target only when the key holds a string, so the caller's default survives otherwise.
// A missing key is silent; a wrong type adds a warning that names the key but not its value.
void readText(const nlohmann::json& document, const char* key, std::string& target,
              std::vector<Note>& notes) {
    const auto entry = document.find(key);
    if (entry == document.end()) {
        return;
    }
    if (entry->is_string()) {
        target = entry->get<std::string>();
    } else {
        notes.push_back({false, fmt::format("services file: \"{}\" is not a text; the default stays", key)});
    }
}

void readCredentials(const nlohmann::json& document, std::array<GaCredentials, 4>& target,
                     std::vector<Note>& notes) {
    const auto entry = document.find("googleAnalyticsCredentials");
    if (entry == document.end()) {
        return;
    }
    if (!entry->is_array()) {
        notes.push_back(
            {false, "services file: \"googleAnalyticsCredentials\" is not a list; the defaults stay"});
        return;
    }
    // Pairs are matched by position and the shorter length wins: with two entries in the file, the
    // pairs for codes 1 and 2 are read and those for 3 and 4 keep their defaults, while a fifth
    // entry is ignored. An element that is not an object is skipped without a note but still takes
    // up its position.
    for (std::size_t i = 0; i < target.size() && i < entry->size(); ++i) {
        const nlohmann::json& pair = (*entry)[i];
        if (pair.is_object()) {
            readText(pair, "measurementId", target[i].measurementId, notes);
            readText(pair, "apiSecret", target[i].apiSecret, notes);
        }
    }
}

} // namespace

Services defaults() {
    Services result;
    result.updateService = "https://update.vexa.invalid";
    result.helpPage = "https://www.vexa.invalid/help/vexa-sync-archicad";
    result.googleAnalytics = "https://analytics.vexa.invalid";
    result.sensorsAnalytics = "https://sensors.vexa.invalid";
    result.supportEmail = "support@vexa.invalid";
    // Placeholders of the credentials' shapes; the real ones come with the services file.
    for (std::size_t i = 0; i < result.gaCredentials.size(); ++i) {
        // Index 0 gives '1' and index 3 gives '4', matching the product codes. One character is
        // enough only while there are fewer than ten pairs.
        const char digit = static_cast<char>('1' + i);
        result.gaCredentials[i].measurementId = std::string("G-000000000") + digit;
        result.gaCredentials[i].apiSecret = std::string("invalid-api-secret-00") + digit;
    }
    return result;
}

std::filesystem::path servicesFilePath() {
    if (const std::optional<std::string> overridden = platform::environmentVariable("VEXAC_SERVICES");
        overridden && !overridden->empty()) {
        return std::filesystem::path(platform::utf8ToUtf16(*overridden));
    }
    const std::filesystem::path settings = SettingMgr::getSettingFilePath();
    if (settings.empty()) {
        return {};
    }
    return settings.parent_path() / "vexac_services.json";
}

Services loadFrom(const std::filesystem::path& path, std::vector<Note>& notes) {
    Services result = defaults();
    std::error_code error;
    if (path.empty() || !std::filesystem::is_regular_file(path, error)) {
        return result;
    }
    try {
        std::ifstream file(path, std::ios::binary);
        const nlohmann::json document = nlohmann::json::parse(file);
        if (!document.is_object()) {
            notes.push_back({true, fmt::format("services file {} does not hold an object; the defaults apply",
                                               util::utf8Path(path))});
            return result;
        }
        readText(document, "updateService", result.updateService, notes);
        readText(document, "helpPage", result.helpPage, notes);
        readText(document, "googleAnalytics", result.googleAnalytics, notes);
        readText(document, "sensorsAnalytics", result.sensorsAnalytics, notes);
        readText(document, "supportEmail", result.supportEmail, notes);
        readCredentials(document, result.gaCredentials, notes);
    } catch (const nlohmann::json::parse_error& e) {
        // Only the position: the parser's message quotes the text around it, which may be a secret.
        notes.push_back({true, fmt::format("services file {} is malformed near byte {}; the defaults apply",
                                           util::utf8Path(path), e.byte)});
        return defaults();
    } catch (const std::exception&) {
        notes.push_back(
            {true, fmt::format("services file {} cannot be read; the defaults apply", util::utf8Path(path))});
        return defaults();
    }
    return result;
}

Services loadFrom(const std::filesystem::path& path) {
    std::vector<Note> notes;
    Services result = loadFrom(path, notes);
    logNotes(notes);
    return result;
}

void logNotes(const std::vector<Note>& notes) {
    for (const Note& note : notes) {
        if (note.error) {
            // The text is passed as an argument and not as the format, so braces in a file path
            // are printed as they are.
            VEXA_LOG_ERROR("{}", note.text);
        } else {
            VEXA_LOG_WARN("{}", note.text);
        }
    }
}

// Each call reads the file again; nothing is cached here.
Services load() {
    return loadFrom(servicesFilePath());
}

} // namespace services
