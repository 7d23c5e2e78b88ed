/*
 * Spreads nodes over sixteen shards by the hash of their name, so a call on one name locks one
 * shard. An entry is built before any lock is taken and linked in under one; what it displaces
 * goes back to the caller, who destroys it outside the lock. The copy and the count lock shard
 * after shard, so while other threads write, neither shows all shards at one moment.
 */
#include "NodeStore.hpp"

#include <functional>

namespace standin {

NodeMap::node_type nodeEntry(const std::string& name, Node&& node) {
    thread_local NodeMap maker;
    return maker.extract(maker.try_emplace(name, std::move(node)).first);
}

NodeStore::NodeStore(std::size_t expectedNodes) {
    for (Shard& shard : shards_) {
        // A quarter above the even share, since hashes do not spread evenly: 1600 nodes give 100 +
        // 25 per shard.
        shard.nodes.reserve(expectedNodes / shards_.size() + expectedNodes / (4 * shards_.size()));
    }
}

NodeStore::NodeStore(const NodeStore& other) {
    for (std::size_t i = 0; i < shards_.size(); ++i) {
        std::lock_guard lock(other.shards_[i].mutex);
        shards_[i].nodes = other.shards_[i].nodes;
    }
}

NodeStore::Shard& NodeStore::shardOf(const std::string& name) {
    // The top bits: the shard's own table buckets by the low ones.
    const std::size_t hash = std::hash<std::string>{}(name);
    return shards_[(hash >> (sizeof(std::size_t) * 8 - 4)) % shards_.size()];
}

NodeMap::node_type NodeStore::put(NodeMap::node_type entry) {
    Shard& shard = shardOf(entry.key());
    std::lock_guard lock(shard.mutex);
    auto result = shard.nodes.insert(std::move(entry));
    if (result.inserted) {
        return {};
    }
    // On a duplicate name the insert hands the entry back in result.node; swapping the values
    // stores the new node and sends the old one out.
    std::swap(result.position->second, result.node.mapped());
    return std::move(result.node);
}

NodeMap::node_type NodeStore::put(const std::string& name, Node&& node) {
    return put(nodeEntry(name, std::move(node)));
}

bool NodeStore::erase(const std::string& name) {
    Shard& shard = shardOf(name);
    std::lock_guard lock(shard.mutex);
    return shard.nodes.erase(name) > 0;
}

std::size_t NodeStore::size() const {
    std::size_t count = 0;
    for (const Shard& shard : shards_) {
        std::lock_guard lock(shard.mutex);
        count += shard.nodes.size();
    }
    return count;
}

} // namespace standin
