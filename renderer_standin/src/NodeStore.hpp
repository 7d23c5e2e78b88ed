#pragma once
// The nodes the renderer holds for one session, by name. Nodes are closed by several threads at once, so
// the store is split by name into shards, each under its own lock: threads closing nodes rarely wait for
// each other, and never for the stand-in's state lock.

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "CacheLines.hpp"
#include "NodeGeometry.hpp"
#include "SpinMutex.hpp"

namespace standin {

struct Node {
    std::string name;
    std::string id; // VexaBeginNode's id; empty for MaxBeginNode
    std::array<float, 16> matrix{};
    bool visible = true;
    std::uint64_t order = 0;        // when it was opened, for a stable output order
    std::int32_t builderThread = 0; // the journal's number of the thread that built it
    NodeGeometry geometry;

    std::int64_t triangleCount() const { return geometry.triangleCount(); }
};

using NodeMap = std::unordered_map<std::string, Node>;

// The node as an entry of a node map, ready to be put in one. Made in a map of the calling thread's own,
// whose bucket table stays from one node to the next. `name` may be the node's own: it is copied before
// the node is moved.
NodeMap::node_type nodeEntry(const std::string& name, Node&& node);

class NodeStore {
public:
    // `expectedNodes`: room made at once, so that the store does not grow node by node under its locks.
    explicit NodeStore(std::size_t expectedNodes = 0);
    // Copies every shard under its lock.
    NodeStore(const NodeStore& other);
    NodeStore& operator=(const NodeStore&) = delete;

    // Puts the node in, in place of one of the same name; returns the node it replaced (empty when there
    // was none), for the caller to release.
    NodeMap::node_type put(NodeMap::node_type entry);
    NodeMap::node_type put(const std::string& name, Node&& node);
    bool erase(const std::string& name);
    std::size_t size() const;
    // Calls `visit(name, node)` for every node, in no particular order, each shard under its lock.
    // `visit` must not call back into the store.
    template <class Visit> void forEach(Visit&& visit) const {
        for (const Shard& shard : shards_) {
            std::lock_guard lock(shard.mutex);
            for (const auto& [name, node] : shard.nodes) {
                visit(name, node);
            }
        }
    }

private:
    struct alignas(kThreadSeparation) Shard {
        mutable SpinMutex mutex; // guards `nodes`
        NodeMap nodes;
    };
    Shard& shardOf(const std::string& name);

    std::array<Shard, 16> shards_;
};

} // namespace standin
