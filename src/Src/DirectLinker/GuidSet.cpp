/*
 * Hashes each GUID to a start slot and steps forward, wrapping at the end, until the key or a free
 * slot turns up. No single key is ever removed, so the first free slot proves a key absent. The
 * growth check in insert leaves at least half the slots free, which lets the probe loops run
 * without a bound. The null GUID bypasses the slots through holdsNull.
 */
#include "DirectLinker/GuidSet.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#if defined(_MSC_VER)
#include <xmmintrin.h>
#endif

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
    // The high word is mixed before the low one joins it; a plain xor would give a GUID with its
    // two words swapped the same hash.
    return static_cast<std::size_t>(mix(low ^ mix(high)));
}

} // namespace

GuidSet::Key GuidSet::keyOf(const GS::Guid& guid) noexcept {
    Key key;
    std::memcpy(&key.low, guid.Bytes().data(), sizeof key.low);
    std::memcpy(&key.high, guid.Bytes().data() + sizeof key.low, sizeof key.high);
    return key;
}

GS::Guid GuidSet::guidOf(const Key& key) {
    std::array<std::uint8_t, 16> bytes{};
    std::memcpy(bytes.data(), &key.low, sizeof key.low);
    std::memcpy(bytes.data() + sizeof key.low, &key.high, sizeof key.high);
    return GS::Guid(bytes);
}

// The mask works as a modulo only because the slot count is a power of two. The table must have
// slots: with none, size() - 1 wraps round.
std::size_t GuidSet::slotOf(const Key& key) const noexcept {
    return hashOf(key.low, key.high) & (keys.size() - 1);
}

void GuidSet::reserve(std::size_t wanted) {
    // Twice the wanted count, rounded up to a power of two: reserve(100) needs 200 and gets 256
    // slots.
    const std::size_t slots = std::bit_ceil(std::max(kMinimumSlots, wanted * 2));
    if (slots > keys.size()) {
        rehash(slots);
    }
}

void GuidSet::rehash(std::size_t slotCount) {
    std::vector<Key> previous(slotCount);
    previous.swap(keys);
    const std::size_t mask = keys.size() - 1;
    for (const Key& key : previous) {
        if (!key.isFree()) {
            // The mask has changed, so each key is placed anew. The old keys are distinct, so no
            // equality test is needed.
            std::size_t slot = slotOf(key);
            while (!keys[slot].isFree()) {
                slot = (slot + 1) & mask;
            }
            keys[slot] = key;
        }
    }
}

bool GuidSet::insert(const GS::Guid& guid) {
    const Key key = keyOf(guid);
    if (key.isFree()) {
        if (holdsNull) {
            return false;
        }
        holdsNull = true;
        ++count;
        return true;
    }
    // With 16 slots the eighth key still fits (8 * 2 = 16) and the ninth doubles the table. This
    // must come before slotOf, whose result depends on the table size.
    if ((count + 1) * 2 > keys.size()) {
        rehash(std::max(kMinimumSlots, keys.size() * 2));
    }
    const std::size_t mask = keys.size() - 1;
    for (std::size_t slot = slotOf(key);; slot = (slot + 1) & mask) {
        if (keys[slot].isFree()) {
            keys[slot] = key;
            ++count;
            return true;
        }
        if (keys[slot] == key) {
            return false;
        }
    }
}

bool GuidSet::contains(const GS::Guid& guid) const noexcept {
    const Key key = keyOf(guid);
    if (key.isFree()) {
        return holdsNull;
    }
    if (keys.empty()) {
        return false;
    }
    const std::size_t mask = keys.size() - 1;
    for (std::size_t slot = slotOf(key);; slot = (slot + 1) & mask) {
        if (keys[slot] == key) {
            return true;
        }
        if (keys[slot].isFree()) {
            return false; // the table is never full: every probe ends at a free slot
        }
    }
}

void GuidSet::prefetch(const GS::Guid& guid) const noexcept {
    if (!keys.empty()) {
        const Key* slot = &keys[slotOf(keyOf(guid))];
#if defined(_MSC_VER)
        _mm_prefetch(reinterpret_cast<const char*>(slot), _MM_HINT_T0);
#else
        __builtin_prefetch(slot);
#endif
    }
}

void GuidSet::clear() noexcept {
    std::fill(keys.begin(), keys.end(), Key{});
    holdsNull = false;
    count = 0;
}

std::vector<GS::Guid> GuidSet::elements() const {
    std::vector<GS::Guid> result;
    result.reserve(count);
    forEach([&](const GS::Guid& guid) { result.push_back(guid); });
    return result;
}
