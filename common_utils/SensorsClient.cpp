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
    nlohmann::json merged = superProperties;
    for (const auto& [key, value] : properties) {
        merged[key] = propertyJson(value);
    }
    records.push_back({nextOrder++,
                       {{"type", "track"},
                        {"event", name},
                        {"distinct_id", distinctId},
                        {"login", loginId},
                        {"identities", identities},
                        {"time", timeMs},
                        {"properties", std::move(merged)}}});
}

std::vector<SensorsClient::Batch> SensorsClient::flush() {
    // Every kept record was flushed before any record tracked since, so they go first.
    records.insert(records.begin(), std::make_move_iterator(unsent.begin()),
                   std::make_move_iterator(unsent.end()));
    unsent.clear();
    std::vector<Batch> batches;
    for (std::size_t first = 0; first < records.size(); first += kRecordsPerRequest) {
        const std::size_t last = std::min(records.size(), first + kRecordsPerRequest);
        Batch batch;
        nlohmann::json bodies = nlohmann::json::array();
        for (std::size_t i = first; i < last; ++i) {
            batch.order.push_back(records[i].order);
            bodies.push_back(std::move(records[i].body));
        }
        batch.request.url = address;
        batch.request.headers = {{"Content-Type", "application/json"}};
        batch.request.body = compactJson(bodies);
        batch.request.timeoutMs = kSensorsTimeoutMs;
        batches.push_back(std::move(batch));
    }
    records.clear();
    return batches;
}

void SensorsClient::keepUnsent(const http::Request& request, const std::vector<std::uint64_t>& order) {
    nlohmann::json bodies = nlohmann::json::parse(request.body, nullptr, false);
    if (!bodies.is_array() || bodies.size() != order.size()) {
        return;
    }
    for (std::size_t i = 0; i < order.size(); ++i) {
        const auto place =
            std::upper_bound(unsent.begin(), unsent.end(), order[i],
                             [](std::uint64_t value, const Record& kept) { return value < kept.order; });
        unsent.insert(place, Record{order[i], std::move(bodies[i])});
    }
    while (unsent.size() > kKeptRecords) {
        unsent.pop_front();
    }
}

std::string sensorsServerAddress(const std::string& baseAddress, int productCode) {
    // Codes 1 and 2 report to the default project, 3 and above to production.
    return baseAddress + (productCode > 2 ? "/sa?project=production" : "/sa?project=default");
}

} // namespace analytics
