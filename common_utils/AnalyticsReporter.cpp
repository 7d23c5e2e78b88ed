#include "common_utils/AnalyticsReporter.hpp"

#include "common_utils/FirstVisit.hpp"
#include "common_utils/property_text.hpp"
#include "util/Log.hpp"

#include <utility>

namespace analytics {

namespace {

// Mode 3 stops track from forwarding to Google Analytics; a direct trackGa call does not look at
// the mode and still sends.
constexpr int kSensorsOnly = 3;
constexpr int kGaOnly = 4;

std::int64_t nowEpochMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

// The dispatcher holds at most 256 waiting requests; postAll handles the ones it refuses.
AnalyticsReporter::AnalyticsReporter(services::Services serviceSettings, RequestDispatcher::Observer observer)
    : endpoints(std::move(serviceSettings)), dispatcher(256, std::move(observer)) {}

void AnalyticsReporter::setUpGa(int productCode, const std::string& clientId) {
    std::lock_guard lock(stateMutex);
    // Codes 1 to 4 pick entries 0 to 3. Other codes store "none", which is not empty, so trackGa
    // still treats the channel as set up.
    if (productCode >= 1 && productCode <= 4) {
        const services::GaCredentials& pair =
            endpoints.gaCredentials[static_cast<std::size_t>(productCode - 1)];
        ga.apiSecret = pair.apiSecret;
        ga.measurementId = pair.measurementId;
    } else {
        ga.apiSecret = "none";
        ga.measurementId = "none";
    }
    // An empty id never replaces the one the channel has (the add-on's own).
    if (!clientId.empty() || ga.clientId.empty()) {
        ga.clientId = clientId;
    }
}

// Call this after setUpGa: the markers are written before the events are sent, and trackGa drops
// events while there is no measurement id. Events claimed before a marker failed are still sent,
// even though the result is then false.
bool AnalyticsReporter::sendFirstVisits(const std::u16string& store) {
    const FirstVisitClaim claim = claimFirstVisits(store);
    for (const std::string& event : claim.events) {
        trackGa(event, std::nullopt, false);
    }
    return claim.complete;
}

void AnalyticsReporter::startSensors(int productCode, const std::string& distinctId,
                                     const Properties& commonProperties) {
    std::lock_guard lock(stateMutex);
    // Recorded before the early returns, so track follows the mode even when no Sensors client
    // could be made.
    channelMode = productCode;
    if (productCode == kGaOnly) {
        return;
    }
    sensors = SensorsClient::initialise(sensorsServerAddress(endpoints.sensorsAnalytics, productCode),
                                        distinctId, false, {{"identity_render_cid", distinctId}});
    if (!sensors) {
        VEXA_LOG_DEBUG("Sensors channel refused its set-up (no client id or no receiver address)");
        return;
    }
    Properties superProperties = commonProperties;
    // Set after the copy, so it replaces a "cid" among the common properties.
    superProperties["cid"] = distinctId;
    sensors->registerSuperProperties(superProperties);
}

void AnalyticsReporter::setUserProperties(TextProperties properties) {
    std::lock_guard lock(stateMutex);
    ga.userProperties = std::move(properties);
}

int AnalyticsReporter::mode() const {
    std::lock_guard lock(stateMutex);
    return channelMode;
}

void AnalyticsReporter::trackGa(const std::string& name, const std::optional<TextProperties>& properties,
                                bool /*deferred*/) {
    // A deferred event ("P_ac_stop") is sent like every other: holding it back would lose it.
    std::vector<http::Request> requests;
    {
        std::lock_guard lock(stateMutex);
        if (ga.measurementId.empty()) {
            return; // not set up, or shut down
        }
        requests = gaRequests(endpoints.googleAnalytics, ga, gaBatch(name, properties, ga.userProperties));
    }
    // No completion is passed, so a Google Analytics request that fails is not kept for another
    // try.
    postAll(std::move(requests));
}

void AnalyticsReporter::track(const std::string& name, const Properties& properties, bool deferred) {
    int currentMode = 1;
    std::vector<SensorsClient::Batch> batches;
    {
        std::lock_guard lock(stateMutex);
        currentMode = channelMode;
        if (currentMode != kGaOnly && sensors) {
            sensors->track(name, properties, nowEpochMs());
            batches = sensors->flush();
        }
    }
    for (SensorsClient::Batch& batch : batches) {
        post(std::move(batch.request), [this, order = std::move(batch.order)](
                                           const http::Request& request, const http::Response& response) {
            keepUnsentSensors(request, order, response);
        });
    }
    if (currentMode != kSensorsOnly) {
        trackGa(name, toTextProperties(properties), deferred);
    }
}

// Clearing the keys and the client first turns later events into no-ops. The lock is released
// before the dispatcher stops, because that joins a thread whose completion may be waiting for
// stateMutex.
void AnalyticsReporter::shutdown(std::chrono::milliseconds flushLimit) {
    {
        std::lock_guard lock(stateMutex);
        ga.measurementId.clear();
        ga.clientId.clear();
        sensors.reset();
    }
    dispatcher.shutdown(flushLimit);
}

void AnalyticsReporter::postAll(std::vector<http::Request> requests,
                                const RequestDispatcher::Completion& done) {
    for (http::Request& request : requests) {
        post(std::move(request), done);
    }
}

void AnalyticsReporter::post(http::Request request, const RequestDispatcher::Completion& done) {
    const http::Request copy = done ? request : http::Request{};
    if (!dispatcher.post(std::move(request), done)) {
        VEXA_LOG_TRACE("analytics request dropped (queue full or closed)");
        if (done) {
            done(copy, http::Response{});
        }
    }
}

void AnalyticsReporter::keepUnsentSensors(const http::Request& request,
                                          const std::vector<std::uint64_t>& order,
                                          const http::Response& response) {
    if (response.status >= 200 && response.status < 300) {
        return;
    }
    std::lock_guard lock(stateMutex);
    if (sensors) { // gone after shutdown: nothing is kept then
        sensors->keepUnsent(request, order);
    }
}

} // namespace analytics
