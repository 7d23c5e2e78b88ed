#pragma once
// How the add-on runs its passes against the renderer, and the faults in it. A pass runs from a connect
// (VexaProcessedSyncConnect, whatever it answers) until VexaSendProcessed, DisConnect or DestroySession of
// its session; a connect answering neither 0 (connected) nor 8 (updating) ends its pass at once. The
// renderer takes one pass at a time, and content only on a session that is connected or exporting.
// The pass keeps its session's content calls (nodes summarised with their triangles) until DisConnect,
// DestroySession or the session's next connect; a pass of an updating connect, which no DisConnect
// follows, until VexaSendProcessed. The caller holds the stand-in's state lock.

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "SessionState.hpp"

namespace standin {

// A call the real renderer would not take well. `kind`: "notConnected", "alreadyConnected",
// "overlappingPasses".
struct Fault {
    std::string kind;
    std::string detail;
};

// One call of a pass. A node is one item from its begin on: its triangle lists are added to it and its
// end marks it ended.
struct PassCall {
    enum class Kind { Material, Node, DeleteNode, Processed, Disconnect };
    PassCall(Kind kind, const char* call, std::string name = {})
        : kind(kind), call(call), name(std::move(name)) {}
    PassCall(PassCall&& other) noexcept;

    // A node's counts are written once, when it is closed, by the thread that built it; that thread holds
    // its node's lock, not the stand-in's state lock, under which the pass log reads them.
    void closeNode(std::int64_t triangleCount, std::int32_t listCount) {
        triangles.store(triangleCount, std::memory_order_relaxed);
        lists.store(listCount, std::memory_order_relaxed);
        ended.store(true, std::memory_order_relaxed);
    }

    Kind kind = Kind::Material;
    std::uint64_t arrival = 0;     // the pass log's order of calls, over every thread
    const char* call = "";         // the entry point's name
    std::string name;              // the material's or node's name
    std::optional<std::string> id; // VexaBeginNode's id
    std::int32_t thread = 0;
    std::atomic<std::int64_t> triangles{0};
    std::atomic<std::int32_t> lists{0};
    std::atomic<bool> ended{false};
};

// The node items one thread added to a pass, in order. Guarded by the lock of the thread's slot, which
// fills it without the stand-in's state lock.
struct PassSegment {
    std::deque<PassCall> calls; // grows without moving what it holds (its items are pointed to)
};

struct Pass {
    SessionHandle session = 0;
    std::int32_t connect = 0;   // what the connect answered
    std::int32_t thread = 0;    // the journal's number of the connecting thread
    bool running = false;       // the renderer still expects this pass's content
    bool complete = false;      // ended by VexaSendProcessed
    std::deque<PassCall> calls; // the calls made under the state lock; they grow without moving
    // The segments the building threads fill, each with the slot whose lock guards it.
    std::vector<std::pair<std::shared_ptr<OpenNode>, std::shared_ptr<PassSegment>>> segments;
};

// The next number in the order of arrival of every session's calls. Taken without the state lock too
// (by threads opening nodes in their own slots), and used for the order of the sessions' nodes and
// materials as well. It is the steady clock's reading in nanoseconds, raised where needed so that it
// grows on every thread. A call that follows another thread's call (after a lock the other released,
// or a join) reads the clock no earlier, and later as long as the clock steps in less time than such
// a handoff takes, as Linux's monotonic clock does (in nanoseconds; a handoff takes microseconds). A
// shared counter would pass its cache line between the building threads at every node.
std::uint64_t nextArrival();

class PassMonitor {
public:
    // A connect on `session` (nullptr: a session the renderer does not hold) answered `answer`.
    std::vector<Fault> connect(SessionHandle handle, const SessionState* session, std::int32_t answer);
    // A content call (AddMaterial, a node begin, MaxAddTriangles, VexaEndNode, MaxDeleteNode,
    // VexaSendProcessed): a fault when the session is neither connected nor exporting.
    std::optional<Fault> checkContent(const char* call, SessionHandle handle,
                                      const SessionState* session) const;
    // Adds a call to the session's pass; without a pass, the call is not logged.
    void addCall(SessionHandle handle, PassCall call);
    // A new segment of the session's pass for `slot`'s node items, or nullptr without a pass.
    std::shared_ptr<PassSegment> segmentFor(SessionHandle handle, const std::shared_ptr<OpenNode>& slot);
    // `updating`: the session was connected by a connect answering 8, so no DisConnect will follow.
    void sendProcessed(SessionHandle handle, bool updating);
    void disconnect(SessionHandle handle);
    void destroy(SessionHandle handle);
    void clear();

    nlohmann::json json() const;

private:
    void stopRunning(std::size_t pass);

    std::deque<Pass> passes_; // grows without moving the passes (their items are pointed to)
    std::map<SessionHandle, std::size_t> openPass_; // the pass that takes a session's calls
    std::set<std::size_t> running_;
};

} // namespace standin
