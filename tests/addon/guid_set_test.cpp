// The synchroniser's set of sent elements: membership through growth, duplicates, clearing, and every
// GUID given back once.

#include "DirectLinker/GuidSet.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <vector>

namespace {

// GUIDs of both kinds a host hands out: random ones, and sequential ones that differ in one byte.
std::vector<GS::Guid> guids(std::size_t count, bool sequential) {
    std::vector<GS::Guid> result;
    std::mt19937_64 random(7);
    for (std::size_t i = 0; i < count; ++i) {
        std::array<std::uint8_t, 16> bytes{};
        if (sequential) {
            bytes[15] = static_cast<std::uint8_t>(i);
            bytes[14] = static_cast<std::uint8_t>(i >> 8);
            bytes[13] = static_cast<std::uint8_t>(i >> 16);
        } else {
            for (std::uint8_t& byte : bytes) {
                byte = static_cast<std::uint8_t>(random());
            }
        }
        result.emplace_back(bytes);
    }
    return result;
}

TEST(GuidSet, HoldsWhatWasInsertedThroughEveryGrowth) {
    for (const bool sequential : {false, true}) {
        SCOPED_TRACE(sequential ? "sequential" : "random");
        const std::vector<GS::Guid> all = guids(20'000, sequential);
        const std::vector<GS::Guid> members(all.begin(), all.begin() + 10'000);
        const std::vector<GS::Guid> others(all.begin() + 10'000, all.end());

        GuidSet set; // grows from empty, no reserve
        for (const GS::Guid& guid : members) {
            EXPECT_TRUE(set.insert(guid));
        }
        EXPECT_FALSE(set.insert(members.front())); // already there
        EXPECT_EQ(set.size(), members.size());
        EXPECT_TRUE(
            std::all_of(members.begin(), members.end(), [&](const GS::Guid& g) { return set.contains(g); }));
        EXPECT_TRUE(
            std::none_of(others.begin(), others.end(), [&](const GS::Guid& g) { return set.contains(g); }));

        std::vector<GS::Guid> given = set.elements();
        std::sort(given.begin(), given.end());
        std::vector<GS::Guid> expected = members;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(given, expected);
    }
}

TEST(GuidSet, EmptyReservedAndClearedSetsHoldNothing) {
    GuidSet set;
    const GS::Guid null;
    EXPECT_FALSE(set.contains(null)); // nothing allocated yet
    set.reserve(100);
    EXPECT_FALSE(set.contains(null));
    EXPECT_TRUE(set.insert(null)); // the null GUID is a GUID like any other here
    EXPECT_TRUE(set.contains(null));
    const std::vector<GS::Guid> others = guids(100, false);
    for (const GS::Guid& guid : others) {
        set.insert(guid);
    }
    set.clear();
    EXPECT_TRUE(set.empty());
    EXPECT_FALSE(set.contains(null));
    EXPECT_TRUE(
        std::none_of(others.begin(), others.end(), [&](const GS::Guid& g) { return set.contains(g); }));
    EXPECT_TRUE(set.elements().empty());
    EXPECT_TRUE(set.insert(others.front())); // a cleared set takes its GUIDs again
}

// The null GUID is kept beside the table, whose free slots it marks: it must survive growth, count once
// and come back once, and no free slot may pass for it.
TEST(GuidSet, TheNullGuidIsAMemberLikeAnyOther) {
    const GS::Guid null;
    const std::vector<GS::Guid> others = guids(1'000, false);
    GuidSet set;
    for (const GS::Guid& guid : others) {
        set.insert(guid);
    }
    EXPECT_FALSE(set.contains(null)); // free slots are not the null GUID
    EXPECT_TRUE(set.insert(null));
    EXPECT_FALSE(set.insert(null));
    set.reserve(50'000); // growth moves the table, not the null GUID
    EXPECT_TRUE(set.contains(null));
    EXPECT_EQ(set.size(), others.size() + 1);
    const std::vector<GS::Guid> given = set.elements();
    EXPECT_EQ(std::count(given.begin(), given.end(), null), 1);
    EXPECT_EQ(given.size(), others.size() + 1);
    EXPECT_TRUE(
        std::all_of(others.begin(), others.end(), [&](const GS::Guid& g) { return set.contains(g); }));
}

} // namespace
