/*
 * Collects events as JSON records and packs them into requests for the Sensors service. track adds
 * a record, flush moves the waiting records into request bodies, and keepUnsent turns a failed
 * body back into records for the next flush. The client neither sends nor locks: its caller posts
 * the requests and must keep calls from overlapping.
 */
#include "common_utils/SensorsClient.hpp"

#include "common_utils/property_text.hpp"

#include <algorithm>
#include <iterator>

namespace analytics {

namespace {
constexpr std::size_t kRecordsPerRequest = 50;
constexpr long kSensorsTimeoutMs = 1000;
} // namespace

// An empty id or an address the HTTP client would refuse gives no client at all, so the caller
// must check the result.
std::optional<SensorsClient> SensorsClient::initialise(const std::string& serverAddress,
                                                       const std::string& distinctId, bool isLoginId,
                                                       const TextProperties& identities) {
    if (distinctId.empty() || !http::isServiceAddress(serverAddress)) {
        return std::nullopt;
    }
    SensorsClient client;
    client.address = serverAddress;
    client.distinctId = distinctId;
    client.loginId = isLoginId;
    client.identities = nlohmann::json::object();
    for (const auto& [key, value] : identities) {
        client.identities[key] = value;
    }
    return client;
}

// Registering a key again replaces its value; records already made keep the old one.
void SensorsClient::registerSuperProperties(const Properties& properties) {
    for (const auto& [key, value] : properties) {
        superProperties[key] = propertyJson(value);
    }
}

void SensorsClient::track(const std::string& name, const Properties& properties, std::int64_t timeMs) {
    // Starts from a copy of the super properties, so the event's own value wins where both have a
    // key.
    nlohmann::json merged = superProperties;
    for (const auto& [key, value] : properties) {
        merged[key] = propertyJson(value);
    }
    records.push_back({{"type", "track"},
                       {"event", name},
                       {"distinct_id", distinctId},
                       {"login", loginId},
                       {"identities", identities},
                       {"time", timeMs},
                       {"properties", std::move(merged)}});
}

std::vector<http::Request> SensorsClient::flush() {
    if (!unsent.empty()) {
        // Records given back go in front, so they are sent before newer ones.
        records.insert(records.begin(), std::make_move_iterator(unsent.begin()),
                       std::make_move_iterator(unsent.end()));
        unsent.clear();
    }
    std::vector<http::Request> requests;
    // 120 records make requests of 50, 50 and 20; no records make no request.
    for (std::size_t first = 0; first < records.size(); first += kRecordsPerRequest) {
        const std::size_t last = std::min(records.size(), first + kRecordsPerRequest);
        nlohmann::json batch = nlohmann::json::array();
        for (std::size_t i = first; i < last; ++i) {
            batch.push_back(std::move(records[i]));
        }
        http::Request request;
        request.url = address;
        request.headers = {{"Content-Type", "application/json"}};
        request.body = compactJson(batch);
        request.timeoutMs = kSensorsTimeoutMs;
        requests.push_back(std::move(request));
    }
    // The records were moved into the bodies, which now hold the only copy. A failed request must
    // come back through keepUnsent or its records are lost.
    records.clear();
    return requests;
}

void SensorsClient::keepUnsent(const http::Request& request) {
    // With exceptions turned off, a body that does not parse gives a discarded value, which is not
    // an array and is ignored.
    const nlohmann::json batch = nlohmann::json::parse(request.body, nullptr, false);
    if (!batch.is_array()) {
        return;
    }
    for (const nlohmann::json& record : batch) {
        unsent.push_back(record);
    }
    // Over the limit the oldest records go first, which bounds memory while the service cannot be
    // reached.
    while (unsent.size() > kKeptRecords) {
        unsent.pop_front();
    }
}

std::string sensorsServerAddress(const std::string& baseAddress, int productCode) {
    // Codes 1 and 2 report to the default project, 3 and above to production.
    return baseAddress + (productCode > 2 ? "/sa?project=production" : "/sa?project=default");
}

} // namespace analytics
