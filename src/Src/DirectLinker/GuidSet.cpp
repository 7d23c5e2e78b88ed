#include "DirectLinker/GuidSet.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

constexpr std::size_t kMinimumSlots = 16;

// The finaliser of splitmix64: every bit of the input reaches every bit of the result.
std::uint64_t mix(std::uint64_t x) noexcept {
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// GUIDs are mostly random, but some hosts hand out sequential ones that differ in a few bytes only.
std::size_t hashOf(std::uint64_t low, std::uint64_t high) noexcept {
    return static_cast<std::size_t>(mix(low ^ mix(high)));
}

} // namespace

GuidSet::Key GuidSet::keyOf(const GS::Guid& guid) noexcept {
    Key key;
    std::memcpy(&key.low, guid.Bytes().data(), sizeof key.low);
    std::memcpy(&key.high, guid.Bytes().data() + sizeof key.low, sizeof key.high);
    return key;
}

std::size_t GuidSet::slotOf(const Key& key) const noexcept {
    return hashOf(key.low, key.high) & (keys.size() - 1);
}

void GuidSet::reserve(std::size_t wanted) {
    const std::size_t slots = std::bit_ceil(std::max(kMinimumSlots, wanted * 2));
    if (slots > keys.size()) {
        rehash(slots);
    }
}

void GuidSet::rehash(std::size_t slotCount) {
    std::vector<Key> oldKeys(slotCount);
    std::vector<std::uint8_t> oldUsed(slotCount, 0);
    oldKeys.swap(keys);
    oldUsed.swap(used);
    const std::size_t mask = keys.size() - 1;
    for (std::size_t i = 0; i < oldKeys.size(); ++i) {
        if (oldUsed[i] != 0) {
            std::size_t slot = slotOf(oldKeys[i]);
            while (used[slot] != 0) {
                slot = (slot + 1) & mask;
            }
            keys[slot] = oldKeys[i];
            used[slot] = 1;
        }
    }
}

bool GuidSet::insert(const GS::Guid& guid) {
    if ((count + 1) * 2 > keys.size()) {
        rehash(std::max(kMinimumSlots, keys.size() * 2));
    }
    const Key key = keyOf(guid);
    const std::size_t mask = keys.size() - 1;
    for (std::size_t slot = slotOf(key);; slot = (slot + 1) & mask) {
        if (used[slot] == 0) {
            keys[slot] = key;
            used[slot] = 1;
            ++count;
            return true;
        }
        if (keys[slot] == key) {
            return false;
        }
    }
}

bool GuidSet::contains(const GS::Guid& guid) const noexcept {
    if (count == 0) {
        return false;
    }
    const Key key = keyOf(guid);
    const std::size_t mask = keys.size() - 1;
    for (std::size_t slot = slotOf(key);; slot = (slot + 1) & mask) {
        if (used[slot] == 0) {
            return false; // the table is never full: every probe ends at a free slot
        }
        if (keys[slot] == key) {
            return true;
        }
    }
}

void GuidSet::clear() noexcept {
    std::fill(used.begin(), used.end(), std::uint8_t{0});
    count = 0;
}

std::vector<GS::Guid> GuidSet::elements() const {
    std::vector<GS::Guid> result;
    result.reserve(count);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (used[i] != 0) {
            std::array<std::uint8_t, 16> bytes{};
            std::memcpy(bytes.data(), &keys[i].low, sizeof keys[i].low);
            std::memcpy(bytes.data() + sizeof keys[i].low, &keys[i].high, sizeof keys[i].high);
            result.emplace_back(bytes);
        }
    }
    return result;
}
