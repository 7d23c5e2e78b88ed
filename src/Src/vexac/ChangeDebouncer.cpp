/*
 * Runs an action on a worker thread once triggers have paused for a quiet period. Triggers and
 * cancels only move or clear one shared deadline, which run sleeps on. Where both locks are
 * needed, workerMutex is taken before timingMutex.
 */
#include "vexac/ChangeDebouncer.hpp"

#include <utility>

namespace vexac {

ChangeDebouncer::ChangeDebouncer(Clock::duration quietPeriod, std::function<void()> fire)
    : quietPeriod(quietPeriod), fire(std::move(fire)) {}

ChangeDebouncer::~ChangeDebouncer() {
    stop();
}

void ChangeDebouncer::trigger() {
    std::lock_guard workerLock(workerMutex);
    {
        std::lock_guard lock(timingMutex);
        // Each trigger restarts the wait: with a 500 ms period, triggers at 0 and 300 ms fire
        // once, at 800 ms.
        deadline = Clock::now() + quietPeriod;
    }
    wake.notify_all();
    if (!worker.joinable()) {
        worker = std::jthread([this](std::stop_token stop) { run(std::move(stop)); });
    }
}

void ChangeDebouncer::cancel() {
    std::unique_lock lock(timingMutex);
    deadline.reset();
    wake.notify_all();
    // Waits out an action already running, so the action itself must not call cancel or stop.
    fired.wait(lock, [this] { return !firing; });
}

void ChangeDebouncer::stop() {
    std::lock_guard workerLock(workerMutex);
    cancel();
    if (worker.joinable()) {
        worker.request_stop();
        worker.join();
        worker = std::jthread();
    }
}

bool ChangeDebouncer::isPending() const {
    std::lock_guard lock(timingMutex);
    return deadline.has_value() || firing;
}

bool ChangeDebouncer::hasWorker() const {
    std::lock_guard lock(workerMutex);
    return worker.joinable();
}

void ChangeDebouncer::run(std::stop_token stop) {
    std::unique_lock lock(timingMutex);
    while (!stop.stop_requested()) {
        if (!deadline) {
            wake.wait(lock, stop, [this] { return deadline.has_value(); });
            continue;
        }
        const Clock::time_point due = *deadline;
        if (Clock::now() < due) {
            // A trigger moves the deadline; a cancel clears it: either ends this wait early.
            wake.wait_until(lock, stop, due, [this, due] { return !deadline || *deadline != due; });
            continue;
        }
        deadline.reset();
        // Set before unlocking, so cancel cannot miss the running action. With the lock released,
        // a trigger during the action can set a new deadline, which the next loop serves.
        firing = true;
        lock.unlock();
        try {
            fire();
        } catch (...) {
            // The action is the owner's; a failing hand-off must not end the worker.
        }
        lock.lock();
        firing = false;
        fired.notify_all();
    }
}

} // namespace vexac
