#pragma once
// The facade's reporting channel over the two services: the Google Analytics channel and the Sensors
// channel. Its state (channel mode, GA keys and user properties, the Sensors client) is guarded by one
// lock under which no network I/O happens: events become requests there, and the one dispatcher thread
// sends them.

#include "common_utils/GAManager.hpp"
#include "common_utils/RequestDispatcher.hpp"
#include "common_utils/SensorsClient.hpp"
#include "common_utils/analytics.hpp"
#include "common_utils/services.hpp"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace analytics {

class AnalyticsReporter : public Channel {
public:
    AnalyticsReporter(services::Services serviceSettings, RequestDispatcher::Observer observer = {});

    // The GA channel keyed by `clientId` with the product's credentials ("none" for an unknown code).
    void setUpGa(int productCode, const std::string& clientId);
    // Sends the first-visit events of `store`; false when its markers could not be written.
    bool sendFirstVisits(const std::u16string& store);
    // Records the channel mode; starts the Sensors channel unless the mode is GA-only (4).
    void startSensors(int productCode, const std::string& distinctId, const Properties& commonProperties);
    void setUserProperties(TextProperties properties);
    int mode() const;

    void trackGa(const std::string& name, const std::optional<TextProperties>& properties,
                 bool deferred) override;
    void track(const std::string& name, const Properties& properties, bool deferred) override;

    // Ends the channels: GA keys cleared, the Sensors client gone, the queue flushed for at most
    // `flushLimit`, running transfers aborted, the dispatcher joined.
    void shutdown(std::chrono::milliseconds flushLimit);

private:
    void postAll(std::vector<http::Request> requests, const RequestDispatcher::Completion& done = {});
    // Queues one request; one that finds no room is reported to `done` at once, with no answer.
    void post(http::Request request, const RequestDispatcher::Completion& done);
    // A Sensors request that was not taken (no answer, an error status, no room in the queue) gives its
    // records back to the client, with their tracking order, which sends them with the next flush.
    void keepUnsentSensors(const http::Request& request, const std::vector<std::uint64_t>& order,
                           const http::Response& response);

    const services::Services endpoints;
    mutable std::mutex stateMutex; // guards channelMode, ga, sensors
    int channelMode = 1;
    GaState ga;
    std::optional<SensorsClient> sensors;
    RequestDispatcher dispatcher;
};

} // namespace analytics
