#pragma once
// Turns a burst of change notifications into one action after a quiet period. The worker thread only
// keeps time: when the quiet period after the last trigger has passed it calls `fire`, which hands the
// real work to whoever owns it (the live sync posts a transfer to the host's main thread).

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

namespace vexac {

class ChangeDebouncer {
public:
    using Clock = std::chrono::steady_clock;

    // `fire` runs on the worker thread, without the debouncer's lock held; it must not block for long.
    ChangeDebouncer(Clock::duration quietPeriod, std::function<void()> fire);
    ~ChangeDebouncer();
    ChangeDebouncer(const ChangeDebouncer&) = delete;
    ChangeDebouncer& operator=(const ChangeDebouncer&) = delete;

    // (Re)starts the quiet period; starts the worker when there is none. Any thread.
    void trigger();
    // Drops the pending action. When it returns, no fire for an earlier trigger is running or to come.
    void cancel();
    // cancel, then ends and joins the worker. A later trigger starts a new one.
    void stop();

    bool isPending() const;
    bool hasWorker() const;

private:
    void run(std::stop_token stop);

    const Clock::duration quietPeriod;
    const std::function<void()> fire;

    mutable std::mutex timingMutex;            // guards deadline and firing
    std::condition_variable_any wake;          // a trigger, a cancel or a stop
    std::condition_variable fired;             // the worker finished a fire
    std::optional<Clock::time_point> deadline; // set while an action is pending
    bool firing = false;
    std::jthread worker; // touched only by trigger and stop, under workerMutex
    mutable std::mutex workerMutex;
};

} // namespace vexac
