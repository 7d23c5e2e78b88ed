/*
 * Sends queued requests one at a time on a single worker thread. post adds jobs under queueMutex
 * and wakes the worker, which takes a job out, releases the lock and then does the transfer.
 * shutdown sets stopping and a deadline under the same lock, waits for the worker to finish, and
 * then aborts what is left.
 */
#include "common_utils/RequestDispatcher.hpp"

#include "util/ScopeAction.hpp"

#include <algorithm>
#include <utility>

namespace analytics {

RequestDispatcher::RequestDispatcher(std::size_t queueCapacity, Observer requestObserver)
    : capacity(queueCapacity), observer(std::move(requestObserver)), worker([this] { run(); }) {}

RequestDispatcher::~RequestDispatcher() {
    shutdown(std::chrono::milliseconds(0));
}

bool RequestDispatcher::post(http::Request request, Completion done) {
    {
        std::lock_guard lock(queueMutex);
        if (stopping || queue.size() >= capacity) {
            return false;
        }
        queue.push_back(Job{std::move(request), std::move(done)});
    }
    queueChanged.notify_one();
    return true;
}

void RequestDispatcher::shutdown(std::chrono::milliseconds flushLimit) {
    // Later callers wait for the first shutdown to end, and their limits are ignored. It must not
    // be called from a completion or the observer, since the worker cannot join itself.
    std::call_once(joined, [&] {
        const auto limit = std::chrono::steady_clock::now() + flushLimit;
        std::unique_lock lock(queueMutex);
        stopping = true;
        deadline = limit;
        queueChanged.notify_all();
        // A transfer that started before the shutdown keeps its own timeout; past the deadline it is
        // aborted so the thread ends promptly.
        queueChanged.wait_until(lock, limit, [this] { return finished; });
        // The worker needs queueMutex to leave its loop, so joining with it held would deadlock.
        lock.unlock();
        abortTransfer.store(true);
        if (worker.joinable()) {
            worker.join();
        }
    });
}

void RequestDispatcher::run() {
    const util::ScopeAction markFinished([this] {
        {
            std::lock_guard lock(queueMutex);
            finished = true;
        }
        queueChanged.notify_all();
    });
    for (;;) {
        Job job;
        {
            std::unique_lock lock(queueMutex);
            queueChanged.wait(lock, [this] { return stopping || !queue.empty(); });
            // The wait ends with an empty queue only when stopping is set.
            if (queue.empty()) {
                return; // stopping with nothing left
            }
            if (deadline) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    *deadline - std::chrono::steady_clock::now());
                // The time left is cut to whole milliseconds, so 0.9 ms counts as none. Otherwise
                // a 1000 ms request with 300 ms left gets 300.
                if (left.count() <= 0) {
                    queue.clear();
                    return;
                }
                // While flushing, no request may run past the deadline.
                queue.front().request.timeoutMs =
                    std::min<long>(queue.front().request.timeoutMs, static_cast<long>(left.count()));
            }
            job = std::move(queue.front());
            queue.pop_front();
        }
        try {
            // Runs without queueMutex, so callers can go on queueing during a transfer, and a
            // completion may itself call post.
            const http::Response response = http::post(job.request, &abortTransfer);
            if (job.done) {
                // A completion that throws also skips the observer for this request.
                job.done(job.request, response);
            }
            if (observer) {
                observer(job.request, response);
            }
        } catch (...) {
            // Reporting is fire-and-forget: a failed request is dropped, the next one goes on.
        }
    }
}

} // namespace analytics
