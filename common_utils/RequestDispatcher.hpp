#pragma once
// One background thread that sends the analytics channels' requests in order. Callers only enqueue:
// the queue is bounded (a full queue drops the new request) and nothing waits on the network but the
// dispatcher's own thread. Shutting down stops taking requests, sends what is queued until a deadline,
// aborts a transfer still running then, drops the rest and joins the thread.

#include "common_utils/HttpClient.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace analytics {

class RequestDispatcher {
public:
    // Receives every request's outcome on the dispatcher's thread (tests record with it).
    using Observer = std::function<void(const http::Request&, const http::Response&)>;
    // Receives one request's outcome on the dispatcher's thread, before the observer.
    using Completion = std::function<void(const http::Request&, const http::Response&)>;

    explicit RequestDispatcher(std::size_t capacity = 256, Observer observer = {});
    ~RequestDispatcher(); // shutdown with no flush time
    RequestDispatcher(const RequestDispatcher&) = delete;
    RequestDispatcher& operator=(const RequestDispatcher&) = delete;

    // Queues a request; false when the queue is full or the dispatcher is shutting down. `done` hears
    // the outcome once the request was sent; a request dropped unsent at shutdown is not reported.
    bool post(http::Request request, Completion done = {});

    // Sends what is queued for at most `flushLimit`, then aborts and drops the rest; joins the thread.
    // Later calls do nothing.
    void shutdown(std::chrono::milliseconds flushLimit);

private:
    struct Job {
        http::Request request;
        Completion done;
    };
    void run();

    const std::size_t capacity;
    const Observer observer;
    std::mutex queueMutex; // guards queue, stopping, finished, deadline
    std::condition_variable queueChanged;
    std::deque<Job> queue;
    bool stopping = false;
    bool finished = false; // the thread has left its loop
    std::optional<std::chrono::steady_clock::time_point> deadline;
    std::atomic<bool> abortTransfer{false};
    std::once_flag joined;
    std::thread worker; // last: started once the rest is ready
};

} // namespace analytics
