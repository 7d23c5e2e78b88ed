/*
 * Keeps a log of passes and reports calls that come at a wrong moment. A connect adds a Pass to
 * passes_, and the other two containers hold its index: openPass_ says where a session's calls go,
 * running_ which passes still await content. They differ after a completed pass that is not
 * updating: it no longer runs, yet takes calls until the disconnect. Calls logged under the state
 * lock and items from the building threads' segments meet in json(), which sorts them by arrival
 * number.
 */
#include "PassMonitor.hpp"

#include <algorithm>
#include <chrono>
#include <tuple>

#include <nlohmann/json.hpp>

#include "Journal.hpp"

namespace standin {

namespace {

constexpr std::int32_t kConnected = 0;
constexpr std::int32_t kUpdating = 8;

std::string sessionText(SessionHandle handle) {
    return "session " + std::to_string(handle);
}

} // namespace

std::vector<Fault> PassMonitor::connect(SessionHandle handle, const SessionState* session,
                                        std::int32_t answer) {
    // Faults are gathered, not acted on: the pass is logged whatever they say. They must be found
    // before the session's old pass is stopped below, because that pass counts as an overlap too.
    // A second connect on a connected session whose pass still runs therefore yields both
    // alreadyConnected and overlappingPasses.
    std::vector<Fault> faults;
    if (session != nullptr && session->connected) {
        faults.push_back({"alreadyConnected", "VexaProcessedSyncConnect on " + sessionText(handle) +
                                                  ", which is connected already"});
    }
    for (const std::size_t running : running_) {
        const Pass& other = passes_[running];
        faults.push_back({"overlappingPasses", "VexaProcessedSyncConnect on " + sessionText(handle) +
                                                   " while the pass of " + sessionText(other.session) +
                                                   " (connected on thread " + std::to_string(other.thread) +
                                                   ") is still running"});
    }
    // The old pass stays in passes_ for the log; it only stops taking calls. If it was still
    // running, its `complete` stays false.
    if (const auto open = openPass_.find(handle); open != openPass_.end()) {
        stopRunning(open->second);
        openPass_.erase(open);
    }
    Pass pass;
    pass.session = handle;
    pass.connect = answer;
    pass.thread = callingThreadNumber();
    pass.running = answer == kConnected || answer == kUpdating;
    passes_.push_back(std::move(pass));
    // A connect with another answer, say 3, leaves an entry that is neither running nor open, so
    // the session's later calls are not logged until a connect succeeds.
    if (passes_.back().running) {
        running_.insert(passes_.size() - 1);
        openPass_[handle] = passes_.size() - 1;
    }
    return faults;
}

std::optional<Fault> PassMonitor::checkContent(const char* call, SessionHandle handle,
                                               const SessionState* session) const {
    if (session == nullptr) {
        return Fault{"notConnected",
                     std::string(call) + " on " + sessionText(handle) + ", which the renderer does not hold"};
    }
    // An exporting session takes content without a connect, so only the lack of both is a fault.
    if (!session->connected && !session->exportMode) {
        return Fault{"notConnected", std::string(call) + " on " + sessionText(handle) +
                                         ", which is neither connected nor exporting"};
    }
    return std::nullopt;
}

// Atomics cannot be moved, so their values are read one by one. Move a call only before other
// threads can reach it, since the three reads are not one step.
PassCall::PassCall(PassCall&& other) noexcept
    : kind(other.kind), arrival(other.arrival), call(other.call), name(std::move(other.name)),
      id(std::move(other.id)), thread(other.thread),
      triangles(other.triangles.load(std::memory_order_relaxed)),
      lists(other.lists.load(std::memory_order_relaxed)), ended(other.ended.load(std::memory_order_relaxed)) {
}

namespace {

std::uint64_t clockReading() {
    const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    return static_cast<std::uint64_t>(now.count());
}

} // namespace

std::uint64_t nextArrival() {
    thread_local std::uint64_t last = 0;
    // Strictly growing within a thread even when the clock stands still: after 500, a reading of
    // 500 gives 501, and a reading of 700 gives 700.
    last = std::max(clockReading(), last + 1);
    return last;
}

void PassMonitor::addCall(SessionHandle handle, PassCall call) {
    const auto open = openPass_.find(handle);
    if (open == openPass_.end()) {
        return;
    }
    // Thread and arrival are stamped here, so whatever the caller left in them is overwritten.
    call.thread = callingThreadNumber();
    call.arrival = nextArrival();
    passes_[open->second].calls.push_back(std::move(call));
}

std::shared_ptr<PassSegment> PassMonitor::segmentFor(SessionHandle handle,
                                                     const std::shared_ptr<OpenNode>& slot) {
    const auto open = openPass_.find(handle);
    if (open == openPass_.end()) {
        return nullptr;
    }
    // The pass and the caller share the segment, so a thread can go on filling it after clear()
    // has dropped the pass. The slot is kept beside it because json() needs its mutex to read the
    // segment.
    auto segment = std::make_shared<PassSegment>();
    passes_[open->second].segments.emplace_back(slot, segment);
    return segment;
}

void PassMonitor::sendProcessed(SessionHandle handle, bool updating) {
    if (const auto open = openPass_.find(handle); open != openPass_.end()) {
        Pass& pass = passes_[open->second];
        // Only a running pass becomes complete. A repeated call finds it stopped and changes
        // nothing in its flags.
        if (pass.running) {
            pass.complete = true;
        }
        stopRunning(open->second);
        // Otherwise the pass stays open, so that calls up to the disconnect, and the disconnect
        // itself, can still be logged in it.
        if (updating) {
            openPass_.erase(open);
        }
    }
}

void PassMonitor::disconnect(SessionHandle handle) {
    if (const auto open = openPass_.find(handle); open != openPass_.end()) {
        stopRunning(open->second);
        openPass_.erase(open);
    }
}

void PassMonitor::destroy(SessionHandle handle) {
    disconnect(handle);
}

// May be called again for a pass that has already stopped, as a disconnect after a completed pass
// does: erasing an absent index does nothing.
void PassMonitor::stopRunning(std::size_t pass) {
    passes_[pass].running = false;
    running_.erase(pass);
}

// The indices in openPass_ and running_ point into passes_, so the three must be emptied together.
// Nothing else removes a pass, which keeps the indices valid.
void PassMonitor::clear() {
    passes_.clear();
    openPass_.clear();
    running_.clear();
}

nlohmann::json PassMonitor::json() const {
    // Calls numbered from here on are left out: a thread adding to its segment meanwhile read the clock
    // for its number under its slot's lock, so every call numbered earlier is in place once that lock is
    // taken, and the log is the same whole prefix of every thread's calls. The plain reading, not a
    // number raised above it: a call made after this reading never gets a number below it.
    const std::uint64_t arrivedBefore = clockReading();
    auto list = nlohmann::json::array();
    for (const Pass& pass : passes_) {
        // The pass's calls in their order of arrival: those made under the state lock and the node
        // items of every building thread (taken under its slot's lock; items never move once added).
        std::vector<const PassCall*> ordered;
        // No cut-off is needed here: these calls are added under the state lock, which the caller
        // of json() holds.
        for (const PassCall& call : pass.calls) {
            ordered.push_back(&call);
        }
        for (const auto& [slot, segment] : pass.segments) {
            std::lock_guard lock(slot->mutex);
            for (const PassCall& call : segment->calls) {
                if (call.arrival < arrivedBefore) {
                    ordered.push_back(&call);
                }
            }
        }
        // On equal arrivals the lower thread number goes first, so the output is stable. Two calls
        // of one thread never tie, as nextArrival() grows on each thread.
        std::sort(ordered.begin(), ordered.end(), [](const PassCall* a, const PassCall* b) {
            // Calls of two threads that read the same nanosecond ran side by side.
            return std::tie(a->arrival, a->thread) < std::tie(b->arrival, b->thread);
        });
        auto calls = nlohmann::json::array();
        for (const PassCall* listed : ordered) {
            const PassCall& call = *listed;
            nlohmann::json item{{"call", call.call}, {"thread", call.thread}};
            switch (call.kind) {
            case PassCall::Kind::Material:
                item["name"] = call.name;
                break;
            case PassCall::Kind::Node:
                item["node"] = call.name;
                if (call.id) {
                    item["id"] = *call.id;
                }
                // A node that is not closed yet shows 0 triangles, 0 lists and `ended` false,
                // because the counts are stored at its close.
                item["triangles"] = call.triangles.load(std::memory_order_relaxed);
                item["lists"] = call.lists.load(std::memory_order_relaxed);
                item["ended"] = call.ended.load(std::memory_order_relaxed);
                break;
            case PassCall::Kind::DeleteNode:
                item["node"] = call.name;
                break;
            case PassCall::Kind::Processed:
            case PassCall::Kind::Disconnect:
                break;
            }
            calls.push_back(std::move(item));
        }
        list.push_back({{"session", pass.session},
                        {"connect", pass.connect},
                        {"thread", pass.thread},
                        {"running", pass.running},
                        {"complete", pass.complete},
                        {"calls", std::move(calls)}});
    }
    return list;
}

} // namespace standin
