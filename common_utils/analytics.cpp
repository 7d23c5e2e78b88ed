#include "common_utils/analytics.hpp"

#include "util/Log.hpp"

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <utility>

namespace analytics {

namespace {

std::mutex channelMutex; // guards `installed`
std::shared_ptr<Channel> installed;

std::shared_ptr<Channel> currentChannel() {
    std::lock_guard lock(channelMutex);
    return installed;
}

std::mutex stopwatchMutex; // guards `startTimes`
std::map<const void*, std::int64_t> startTimes;

std::int64_t nowNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::atomic<std::int32_t> meshNumber{0};

} // namespace

Channel::~Channel() = default;

void setChannel(std::shared_ptr<Channel> channel) {
    std::lock_guard lock(channelMutex);
    installed = std::move(channel);
}

int track_ga(const std::string& name) {
    if (name.empty()) {
        return 4;
    }
    if (const auto channel = currentChannel()) {
        channel->trackGa(name, std::nullopt, false);
    } else {
        VEXA_LOG_TRACE("{} (no reporting channel)", name);
    }
    return 1;
}

int track_ga(const std::string& name, const TextProperties& properties, bool deferred) {
    if (name.empty()) {
        return 4;
    }
    if (const auto channel = currentChannel()) {
        channel->trackGa(name, properties, deferred);
    } else {
        VEXA_LOG_TRACE("{} (no reporting channel)", name);
    }
    return 1;
}

int track(const std::string& name, const Properties& properties, bool deferred) {
    if (const auto channel = currentChannel()) {
        channel->track(name, properties, deferred);
    } else {
        VEXA_LOG_TRACE("{} (no reporting channel)", name);
    }
    return 1;
}

void timer_start(const void* key) {
    std::lock_guard lock(stopwatchMutex);
    startTimes[key] = nowNanoseconds();
}

std::int64_t timer_elapsed_ms(const void* key) {
    const std::int64_t now = nowNanoseconds();
    std::lock_guard lock(stopwatchMutex);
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

} // namespace analytics
