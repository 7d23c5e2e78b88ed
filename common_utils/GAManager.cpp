/*
 * Builds Google Analytics requests from one event without sending anything. gaBatch pairs the
 * event with its companion and merges in the user properties, gaRequests splits a long list into
 * requests, and gaBody writes the JSON for each. The functions keep no state of their own: keys
 * and user properties come in as arguments, so the caller must hold them steady during a call.
 */
#include "common_utils/GAManager.hpp"

#include "common_utils/property_text.hpp"

#include <algorithm>

namespace analytics {

namespace {

constexpr std::size_t kMaxEventsPerRequest = 20;
constexpr long kGaTimeoutMs = 1000;

std::string spacesToUnderscores(std::string text) {
    std::replace(text.begin(), text.end(), ' ', '_');
    return text;
}

// Percent-encodes a query value; the ids and secrets are plain letters, digits, "-" and "_", which
// stay as they are.
std::string queryValue(const std::string& value) {
    std::string result;
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        // The unsigned byte matters for the table lookups below, where a negative char would give
        // a negative index. As an example, '/' is 0x2F and becomes "%2F".
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
            c == '-' || c == '_' || c == '.' || c == '~') {
            result.push_back(c);
        } else {
            static constexpr char kHex[] = "0123456789ABCDEF";
            result.push_back('%');
            result.push_back(kHex[byte >> 4]);
            result.push_back(kHex[byte & 0xF]);
        }
    }
    return result;
}

// Adds to the shared request list in sending order. An empty event list still yields one request,
// with an empty "events" array.
void appendRequests(const std::string& baseAddress, const GaState& state,
                    const std::vector<EventParams>& events, std::vector<http::Request>& requests) {
    // With 41 events the middle is 20: events 20 to 40 go first and, being 21, split again into 30
    // to 40 and 20 to 29; events 0 to 19 follow as the last request.
    if (events.size() > kMaxEventsPerRequest) {
        const auto middle = events.begin() + static_cast<std::ptrdiff_t>(events.size() / 2);
        appendRequests(baseAddress, state, std::vector<EventParams>(middle, events.end()), requests);
        appendRequests(baseAddress, state, std::vector<EventParams>(events.begin(), middle), requests);
        return;
    }
    http::Request request;
    request.url = baseAddress + "/mp/collect?measurement_id=" + queryValue(state.measurementId) +
                  "&api_secret=" + queryValue(state.apiSecret);
    request.headers = {{"content-type", "application/json"}};
    request.body = gaBody(state.clientId, events);
    request.timeoutMs = kGaTimeoutMs;
    requests.push_back(std::move(request));
}

} // namespace

std::vector<EventParams> gaBatch(const std::string& name, const std::optional<TextProperties>& properties,
                                 const TextProperties& userProperties) {
    std::vector<EventParams> batch;
    // The search starts at index 2, so an underscore in the first two characters does not end the
    // prefix. "P_ac_stop" splits at index 4 into "P_ac_" and "stop", giving the companion
    // "P_ac_any_except_launch". "P_launch" has no later underscore, so the whole name is the
    // suffix and it does not count as a launch event.
    const std::size_t split = name.size() > 2 ? name.find('_', 2) : std::string::npos;
    const std::string prefix = split == std::string::npos ? std::string() : name.substr(0, split + 1);
    const std::string suffix = split == std::string::npos ? name : name.substr(split + 1);
    if (suffix != "launch") {
        batch.push_back({prefix + "any_except_launch", std::nullopt});
    }
    EventParams event{name, properties};
    // Without a property map the event stays bare; an empty map is enough to receive the user
    // properties.
    if (event.properties) {
        for (const auto& [key, value] : userProperties) {
            event.properties->try_emplace(key, value); // the event's own values win
        }
    }
    batch.push_back(std::move(event));
    return batch;
}

std::string gaBody(const std::string& clientId, const std::vector<EventParams>& events) {
    nlohmann::json list = nlohmann::json::array();
    for (const EventParams& event : events) {
        nlohmann::json params = nlohmann::json::object();
        // Set before the event's own properties, so a property with this key replaces the 1.
        params["engagement_time_msec"] = 1;
        if (event.properties) {
            for (const auto& [key, value] : *event.properties) {
                // Only values and event names have their spaces replaced; keys are written as
                // given.
                params[key] = spacesToUnderscores(value);
            }
        }
        list.push_back({{"name", spacesToUnderscores(event.name)}, {"params", std::move(params)}});
    }
    return compactJson({{"client_id", clientId}, {"events", std::move(list)}});
}

std::vector<http::Request> gaRequests(const std::string& baseAddress, const GaState& state,
                                      const std::vector<EventParams>& events) {
    std::vector<http::Request> requests;
    appendRequests(baseAddress, state, events, requests);
    return requests;
}

} // namespace analytics
