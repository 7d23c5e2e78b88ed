/*
 * Passes usage events to at most two channels, the reporter that init creates and an extra one a
 * caller installs, and keeps a stopwatch and usage figures in file-level state. An event copies
 * both channel pointers under a lock and is then sent without it, with exceptions logged instead
 * of passed on. init has to come before start, which only reuses the existing reporter; shutdown
 * takes the reporter away, and a later init builds a new one. The figures are collected by setters
 * and leave as an ordinary event when a report is asked for.
 */
#include "common_utils/analytics.hpp"

#include "common_utils/AnalyticsReporter.hpp"
#include "common_utils/VexaClientID.hpp"
#include "common_utils/property_text.hpp"
#include "util/Log.hpp"
#include "util/platform.hpp"

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <utility>

namespace analytics {

namespace {

// At unloading, queued events get this long to leave; no thread outlives the module.
constexpr std::chrono::milliseconds kFlushLimit{2000};

std::mutex channelMutex;                     // guards `installed` and `reporter`
std::shared_ptr<Channel> installed;          // an extra channel (tests record with it)
std::shared_ptr<AnalyticsReporter> reporter; // the services' channel, between init and shutdown

// Returns a copy of the pointer, so the reporter stays alive for the caller even if shutdown
// clears the global right after the lock is released.
std::shared_ptr<AnalyticsReporter> currentReporter() {
    std::lock_guard lock(channelMutex);
    return reporter;
}

// Runs a reporting step; a failure is logged, never thrown into the caller.
template <typename F> void guarded(const std::string& name, F&& step) {
    try {
        step();
    } catch (const std::exception& e) {
        VEXA_LOG_ERROR("analytics {}: {}", name, e.what());
    } catch (...) {
        VEXA_LOG_ERROR("analytics {}: unknown exception", name);
    }
}

// Hands an event to the services' channel and to an installed one; without either it is dropped.
template <typename F> void forEachChannel(const std::string& name, F&& send) {
    // The copies let the sends run without channelMutex, so a channel may itself call setChannel
    // or track without deadlocking on this non-recursive mutex.
    std::shared_ptr<Channel> primary;
    std::shared_ptr<Channel> extra;
    {
        std::lock_guard lock(channelMutex);
        primary = reporter;
        extra = installed;
    }
    if (!primary && !extra) {
        VEXA_LOG_TRACE("{} (no reporting channel)", name);
        return;
    }
    // Each channel gets its own guard, so an exception in the services' channel does not keep the
    // event from the installed one.
    for (const std::shared_ptr<Channel>& channel : {primary, extra}) {
        if (channel) {
            guarded(name, [&] { send(*channel); });
        }
    }
}

std::mutex statisticsMutex; // guards mapFormats, lightTypes
std::vector<std::string> mapFormats;
std::vector<std::string> lightTypes;
std::atomic<std::int32_t> lightNumber{0};

std::mutex stopwatchMutex; // guards `startTimes`
std::map<const void*, std::int64_t> startTimes;

std::int64_t nowNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::atomic<std::int32_t> meshNumber{0};

} // namespace

// The class's one virtual function that is not pure is defined out of line, so its definition
// lives in this source file.
Channel::~Channel() = default;

// An event already being delivered holds its own copy and can still reach the old channel after
// this returns. If the global was the last owner, the old channel is destroyed while channelMutex
// is held, so its destructor must not call back into functions that take that lock.
void setChannel(std::shared_ptr<Channel> channel) {
    std::lock_guard lock(channelMutex);
    installed = std::move(channel);
}

int track_ga(const std::string& name) {
    if (name.empty()) {
        return 4;
    }
    forEachChannel(name, [&](Channel& channel) { channel.trackGa(name, std::nullopt, false); });
    return 1;
}

int track_ga(const std::string& name, const TextProperties& properties, bool deferred) {
    if (name.empty()) {
        return 4;
    }
    forEachChannel(name, [&](Channel& channel) { channel.trackGa(name, properties, deferred); });
    return 1;
}

// Unlike track_ga, an empty name is not refused here; it goes to the channels as it is.
int track(const std::string& name, const Properties& properties, bool deferred) {
    forEachChannel(name, [&](Channel& channel) { channel.track(name, properties, deferred); });
    return 1;
}

int init(int productCode, const std::u16string& hostName) {
    int result = 1;
    guarded("init", [&] {
        const std::string clientId = client_id();
        if (clientId.empty()) {
            result = 3;
            return;
        }
        // A repeated init reuses the reporter, so the services file is read again only after a
        // shutdown. A new reporter is built before channelMutex is taken, which keeps file reading
        // out of the lock.
        std::shared_ptr<AnalyticsReporter> channel = currentReporter();
        if (!channel) {
            channel = std::make_shared<AnalyticsReporter>(services::load());
            std::lock_guard lock(channelMutex);
            reporter = channel;
        }
        channel->setUpGa(productCode, clientId);
        result = channel->sendFirstVisits(hostName) ? 1 : 0;
    });
    return result;
}

int start(int productCode, const std::string& distinctId, const Properties& commonProperties) {
    int result = 1;
    guarded("start", [&] {
        const std::shared_ptr<AnalyticsReporter> channel = currentReporter();
        if (!channel) {
            result = 0;
            return;
        }
        channel->startSensors(productCode, distinctId, commonProperties);
        // Product code 3 ends here with result 1: only the Sensors channel is started, and GA
        // keeps the id and user properties it had.
        if (productCode == 3) {
            return;
        }
        const auto dccVersion = commonProperties.find("dcc_version");
        if (dccVersion == commonProperties.end()) {
            // The Sensors channel is already running when 5 is returned; only the GA steps below
            // are skipped.
            result = 5;
            return;
        }
        channel->setUpGa(productCode, distinctId);
        // The version may be any property type, so it is turned into text first: the integer 27
        // gives the store "27".
        const std::string store = propertyText(dccVersion->second);
        if (!channel->sendFirstVisits(platform::utf8ToUtf16(store))) {
            // A failed first visit only changes the result; the user properties are still set
            // afterwards.
            result = 0;
        }
        channel->setUserProperties(toTextProperties(commonProperties));
    });
    return result;
}

int shutdown() {
    guarded("shutdown", [] {
        std::shared_ptr<AnalyticsReporter> channel;
        {
            std::lock_guard lock(channelMutex);
            // Taking the pointer out under the lock and stopping the reporter after it means other
            // threads do not wait up to two seconds for channelMutex. Events from then on find no
            // services channel, though an installed one still gets them, and a second shutdown
            // finds nothing to stop.
            channel = std::move(reporter);
            reporter.reset();
        }
        if (channel) {
            channel->shutdown(kFlushLimit);
        }
    });
    return 1;
}

void timer_start(const void* key) {
    // Starting a running key again overwrites its start time.
    std::lock_guard lock(stopwatchMutex);
    startTimes[key] = nowNanoseconds();
}

std::int64_t timer_elapsed_ms(const void* key) {
    // Read before locking, so time spent waiting for the mutex is not counted.
    const std::int64_t now = nowNanoseconds();
    std::lock_guard lock(stopwatchMutex);
    // An existing entry is left untouched, so reading does not restart the watch. A start at
    // 1,999,999 ns read at 2,000,000 ns gives 2 - 1 = 1 ms, although only one nanosecond passed.
    const auto [entry, inserted] = startTimes.try_emplace(key, now);
    // Each time is cut to whole milliseconds before the difference is taken.
    return now / 1'000'000 - entry->second / 1'000'000;
}

void statistics_set_mesh_number(std::int32_t count) {
    meshNumber.store(count);
}

std::int32_t statistics_mesh_number() {
    return meshNumber.load();
}

void statistics_set_map_formats(std::vector<std::string> formats) {
    std::lock_guard lock(statisticsMutex);
    mapFormats = std::move(formats);
}

void statistics_set_lights(std::int32_t count, std::vector<std::string> types) {
    lightNumber.store(count);
    std::lock_guard lock(statisticsMutex);
    lightTypes = std::move(types);
}

void statistics_report() {
    Properties properties{{"mesh_number", meshNumber.load()}, {"light_number", lightNumber.load()}};
    {
        // The lists are copied, not moved, so a second report sends them again. The lock ends
        // before track, so channels never run under it.
        std::lock_guard lock(statisticsMutex);
        properties.emplace("map_format", mapFormats);
        properties.emplace("dcclight_type", lightTypes);
    }
    track("S_statistics", properties);
}

} // namespace analytics
