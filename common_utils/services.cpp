#include "common_utils/services.hpp"

#include "util/Log.hpp"
#include "util/setting_mgr.hpp"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <system_error>

namespace services {

namespace {

void readText(const nlohmann::json& document, const char* key, std::string& target) {
    const auto entry = document.find(key);
    if (entry == document.end()) {
        return;
    }
    if (entry->is_string()) {
        target = entry->get<std::string>();
    } else {
        VEXA_LOG_WARN("services file: \"{}\" is not a text; the default stays", key);
    }
}

void readCredentials(const nlohmann::json& document, std::array<GaCredentials, 4>& target) {
    const auto entry = document.find("googleAnalyticsCredentials");
    if (entry == document.end()) {
        return;
    }
    if (!entry->is_array()) {
        VEXA_LOG_WARN("services file: \"googleAnalyticsCredentials\" is not a list; the defaults stay");
        return;
    }
    for (std::size_t i = 0; i < target.size() && i < entry->size(); ++i) {
        const nlohmann::json& pair = (*entry)[i];
        if (pair.is_object()) {
            readText(pair, "measurementId", target[i].measurementId);
            readText(pair, "apiSecret", target[i].apiSecret);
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
        const char digit = static_cast<char>('1' + i);
        result.gaCredentials[i].measurementId = std::string("G-000000000") + digit;
        result.gaCredentials[i].apiSecret = std::string("invalid-api-secret-00") + digit;
    }
    return result;
}

std::filesystem::path servicesFilePath() {
    if (const char* overridden = std::getenv("VEXAC_SERVICES");
        overridden != nullptr && overridden[0] != '\0') {
        return std::filesystem::path(overridden);
    }
    const std::filesystem::path settings = SettingMgr::getSettingFilePath();
    if (settings.empty()) {
        return {};
    }
    return settings.parent_path() / "vexac_services.json";
}

Services loadFrom(const std::filesystem::path& path) {
    Services result = defaults();
    std::error_code error;
    if (path.empty() || !std::filesystem::is_regular_file(path, error)) {
        return result;
    }
    try {
        std::ifstream file(path, std::ios::binary);
        const nlohmann::json document = nlohmann::json::parse(file);
        if (!document.is_object()) {
            VEXA_LOG_ERROR("services file {} does not hold an object; the defaults apply", path.string());
            return result;
        }
        readText(document, "updateService", result.updateService);
        readText(document, "helpPage", result.helpPage);
        readText(document, "googleAnalytics", result.googleAnalytics);
        readText(document, "sensorsAnalytics", result.sensorsAnalytics);
        readText(document, "supportEmail", result.supportEmail);
        readCredentials(document, result.gaCredentials);
    } catch (const nlohmann::json::parse_error& e) {
        // Only the position: the parser's message quotes the text around it, which may be a secret.
        VEXA_LOG_ERROR("services file {} is malformed near byte {}; the defaults apply", path.string(),
                       e.byte);
        return defaults();
    } catch (const std::exception&) {
        VEXA_LOG_ERROR("services file {} cannot be read; the defaults apply", path.string());
        return defaults();
    }
    return result;
}

Services load() {
    return loadFrom(servicesFilePath());
}

} // namespace services
