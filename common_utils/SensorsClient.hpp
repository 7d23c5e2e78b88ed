#pragma once
// The Sensors Analytics channel's client: set up with a distinct id and its identities, super
// properties registered once, events recorded with typed properties and flushed as JSON records to the
// receiver's "/sa?project=..." address. Pure building and a queue here; the facade guards the client
// with its state lock and hands the flushed requests to the dispatcher.

#include "common_utils/HttpClient.hpp"
#include "common_utils/analytics.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace analytics {

class SensorsClient {
public:
    // Refuses (nullopt) an empty distinct id or an address that is not http(s).
    static std::optional<SensorsClient> initialise(const std::string& serverAddress,
                                                   const std::string& distinctId, bool isLoginId,
                                                   const TextProperties& identities);

    void registerSuperProperties(const Properties& properties);
    // Records one event with the super properties and `properties` (the event's own values win).
    void track(const std::string& name, const Properties& properties, std::int64_t timeMs);
    // One request of flush() and the tracking order of its records (one number per record, ascending),
    // which the receiver never sees: it puts records that come back from failed sends in order again.
    struct Batch {
        http::Request request;
        std::vector<std::uint64_t> order;
    };
    // The queued records as requests of at most 50 records each, in the order they were tracked, records
    // kept from failed sends among them; the queue is empty afterwards.
    std::vector<Batch> flush();
    // Takes back the records of a batch of flush() whose send failed, so the next flush sends them again.
    // Failed sends come back in any order (later events are flushed while earlier sends still wait for
    // their answer); the records are kept in the order they were tracked. At most kKeptRecords are kept:
    // past that the oldest go, so a dead receiver never grows the queue.
    void keepUnsent(const http::Request& request, const std::vector<std::uint64_t>& order);
    static constexpr std::size_t kKeptRecords = 200;

    const std::string& serverAddress() const { return address; }

private:
    SensorsClient() = default;
    std::string address;
    std::string distinctId;
    bool loginId = false;
    nlohmann::json identities;
    nlohmann::json superProperties = nlohmann::json::object();
    struct Record {
        std::uint64_t order; // tracking order
        nlohmann::json body;
    };
    std::uint64_t nextOrder = 0;
    std::vector<Record> records; // tracked since the last flush, oldest first
    std::deque<Record> unsent;   // from failed sends, oldest first; all older than `records`
};

// The receiver's address for a product code: "/sa?project=production" above 2, else "/sa?project=default".
std::string sensorsServerAddress(const std::string& baseAddress, int productCode);

} // namespace analytics
