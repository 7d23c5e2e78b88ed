#pragma once
// The set of element GUIDs the synchroniser keeps: the elements the renderer holds as nodes. A pass
// looks every element of the model up in it, from several threads at once (reads only), so it is one
// flat table: open addressing, linear probing, at most half full, each GUID stored as two words that
// compare inline. A slot is one GUID and nothing else (the null GUID marks a free slot; the null GUID
// itself, should an element have it, is kept beside the table), so a lookup touches one cache line.

#include "GSRoot.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

class GuidSet {
public:
    // Room for `count` GUIDs without growing.
    void reserve(std::size_t count);
    // False when the GUID was there already.
    bool insert(const GS::Guid& guid);
    bool contains(const GS::Guid& guid) const noexcept;
    // Asks the processor to fetch the slot where a lookup of `guid` starts. A pass looks up elements in
    // the host's order, which is not the table's: between passes the table drops out of the caches, and
    // fetching a few lookups ahead overlaps their waits instead of paying them one after the other.
    void prefetch(const GS::Guid& guid) const noexcept;
    std::size_t size() const noexcept { return count; }
    bool empty() const noexcept { return count == 0; }
    void clear() noexcept;
    // Calls `visit` with every GUID of the set, in no particular order.
    template <class Visit> void forEach(Visit&& visit) const {
        if (holdsNull) {
            visit(guidOf(Key{}));
        }
        for (const Key& key : keys) {
            if (!key.isFree()) {
                visit(guidOf(key));
            }
        }
    }
    // Every GUID of the set, in no particular order.
    std::vector<GS::Guid> elements() const;

private:
    struct Key {
        std::uint64_t low = 0;
        std::uint64_t high = 0;
        bool isFree() const noexcept { return low == 0 && high == 0; }
        friend bool operator==(const Key&, const Key&) = default;
    };
    static Key keyOf(const GS::Guid& guid) noexcept;
    static GS::Guid guidOf(const Key& key);
    std::size_t slotOf(const Key& key) const noexcept;
    void rehash(std::size_t slotCount);

    std::vector<Key> keys; // free slots hold the null GUID
    bool holdsNull = false;
    std::size_t count = 0; // GUIDs in the table, and the null GUID when held
};
