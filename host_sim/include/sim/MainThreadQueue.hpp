#pragma once
// The host's main-thread task queue. Any thread may post; the tasks run on the main thread (the thread
// that created the queue), in posting order, while the host pumps: after each scenario step, during a
// wait, and before the add-on is unloaded.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sim {

class MainThreadQueue {
public:
    MainThreadQueue();

    // Any thread. False when the queue no longer takes tasks (the add-on is being unloaded).
    bool post(std::function<void()> task);

    // Main thread: runs the tasks posted so far and those they post, until the queue is empty (at
    // most `limit` tasks, so a task that keeps posting itself cannot hang the host). Returns the
    // number of tasks run.
    std::size_t runPending(std::size_t limit = 100000);
    // Main thread: runs tasks as they arrive until `duration` has passed.
    std::size_t runFor(std::chrono::milliseconds duration);
    // Main thread: runs tasks as they arrive until `done` answers true (checked after every task and
    // whenever a task arrives) or `limit` has passed. Returns whether `done` answered true.
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);

    // Stops taking tasks and drops the waiting ones; returns how many were dropped.
    std::size_t close();
    // Takes tasks again (a new add-on was attached).
    void reopen();

    std::size_t pendingCount() const;
    bool isMainThread() const { return std::this_thread::get_id() == mainThread; }
    std::thread::id mainThreadId() const { return mainThread; }

    // Messages of exceptions that escaped from tasks since the last call.
    std::vector<std::string> takeErrors();

private:
    bool runOne(std::unique_lock<std::mutex>& lock);

    std::thread::id mainThread;
    mutable std::mutex tasksMutex; // guards tasks, accepting and errors
    std::condition_variable taskPosted;
    std::deque<std::function<void()>> tasks;
    bool accepting = true;
    std::vector<std::string> errors;
};

} // namespace sim
