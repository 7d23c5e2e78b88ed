/*
 * Tasks posted from other threads wait in a deque behind one mutex and run on the thread that
 * calls runPending, runFor or runUntil. All three drain through runOne, which gives up the lock
 * while a task runs, so a task may post more work or query the queue. What a task throws does not
 * reach the caller: its text is kept until takeErrors collects it. After close() posts are refused
 * until reopen().
 */
#include "sim/MainThreadQueue.hpp"

#include <algorithm>
#include <exception>

namespace sim {

MainThreadQueue::MainThreadQueue() : mainThread(std::this_thread::get_id()) {}

// True means the task is queued, not that it has run; an empty function or a closed queue gives
// false.
bool MainThreadQueue::post(std::function<void()> task) {
    if (!task) {
        return false;
    }
    {
        std::lock_guard lock(tasksMutex);
        if (!accepting) {
            return false;
        }
        tasks.push_back(std::move(task));
    }
    taskPosted.notify_all();
    return true;
}

// Runs the front task with the lock released; the lock is held again on return.
bool MainThreadQueue::runOne(std::unique_lock<std::mutex>& lock) {
    if (tasks.empty()) {
        return false;
    }
    // The task leaves the deque before the lock is released, so a task that itself runs the queue
    // or closes it does not meet its own entry.
    std::function<void()> task = std::move(tasks.front());
    tasks.pop_front();
    lock.unlock();
    std::string error;
    try {
        task();
    } catch (const std::exception& e) {
        error = e.what();
    } catch (...) {
        error = "unknown exception";
    }
    task = nullptr; // whatever the task holds goes before the lock is taken again
    lock.lock();
    if (!error.empty()) {
        errors.push_back(std::move(error));
    }
    return true;
}

std::size_t MainThreadQueue::runPending(std::size_t limit) {
    std::unique_lock lock(tasksMutex);
    std::size_t count = 0;
    // Tasks posted by running tasks count too: with a limit of 2, a task that reposts itself runs
    // twice and then waits for the next call.
    while (count < limit && runOne(lock)) {
        ++count;
    }
    return count;
}

std::size_t MainThreadQueue::runFor(std::chrono::milliseconds duration) {
    const auto deadline = std::chrono::steady_clock::now() + duration;
    std::unique_lock lock(tasksMutex);
    std::size_t count = 0;
    for (;;) {
        while (runOne(lock)) {
            ++count;
        }
        // The deadline matters only once the queue is empty; a task that arrives during the wait
        // sends the loop back to draining.
        if (taskPosted.wait_until(lock, deadline, [this] { return !tasks.empty(); })) {
            continue;
        }
        return count;
    }
}

bool MainThreadQueue::runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::unique_lock lock(tasksMutex);
    for (;;) {
        while (runOne(lock)) {
        }
        // `done` runs without the lock, so it may call methods of this queue.
        lock.unlock();
        const bool finished = done();
        lock.lock();
        if (finished) {
            return true;
        }
        // Wake up now and then: `done` may depend on work of other threads that posts nothing.
        const auto wake =
            std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(10));
        taskPosted.wait_until(lock, wake, [this] { return !tasks.empty(); });
        // Past the deadline, tasks still queued are run first; with none left, `done` decides the
        // result one last time.
        if (std::chrono::steady_clock::now() >= deadline && tasks.empty()) {
            lock.unlock();
            return done();
        }
    }
}

std::size_t MainThreadQueue::close() {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(tasksMutex);
        accepting = false;
        dropped.swap(tasks);
    }
    return dropped.size(); // the dropped tasks are destroyed here, outside the lock
}

void MainThreadQueue::reopen() {
    std::lock_guard lock(tasksMutex);
    accepting = true;
}

std::size_t MainThreadQueue::pendingCount() const {
    std::lock_guard lock(tasksMutex);
    return tasks.size();
}

std::vector<std::string> MainThreadQueue::takeErrors() {
    std::lock_guard lock(tasksMutex);
    std::vector<std::string> out;
    // The swap empties the list, so each error is handed out once.
    out.swap(errors);
    return out;
}

} // namespace sim
