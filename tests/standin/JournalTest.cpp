// The journal on its own, as the stand-in holds it: its calls are counted per thread, and a journal
// counts only its own calls, also where it takes the place of one that is gone.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include <nlohmann/json.hpp>

#include "Journal.hpp"

namespace {

using standin::CallRecord;
using standin::Journal;

void journalCall(Journal& journal, const char* call) {
    CallRecord record(true, [&](CallRecord& fields) { fields.set("call", call); });
    journal.append(record, {});
}

std::vector<std::uint64_t> numbersOf(const Journal& journal) {
    std::vector<std::uint64_t> numbers;
    for (const auto& record : nlohmann::json::parse(journal.json())) {
        numbers.push_back(record.at("seq").get<std::uint64_t>());
    }
    return numbers;
}

// A journal made where an earlier one lay (the same address) starts counting afresh on a thread that
// counted calls on the earlier one, and never on that journal's freed counter.
TEST(JournalTest, AJournalInThePlaceOfOneThatIsGoneCountsItsOwnCalls) {
    alignas(Journal) std::byte place[sizeof(Journal)];
    auto* first = new (place) Journal();
    journalCall(*first, "CreateSession");
    first->countCall();
    journalCall(*first, "DestroySession");
    EXPECT_EQ(numbersOf(*first), (std::vector<std::uint64_t>{1, 3}));
    first->~Journal();

    auto* second = new (place) Journal();
    ASSERT_EQ(static_cast<void*>(second), static_cast<void*>(first));
    journalCall(*second, "CreateSession");
    second->countCall();
    journalCall(*second, "VexaSendProcessed");
    EXPECT_EQ(numbersOf(*second), (std::vector<std::uint64_t>{1, 3}));
    second->~Journal();
}

// Journals side by side keep their own numbers, whichever a thread counted on last.
TEST(JournalTest, JournalsSideBySideCountApart) {
    Journal one;
    Journal other;
    journalCall(one, "CreateSession");
    journalCall(other, "CreateSession");
    journalCall(one, "DisConnect");
    other.countCall();
    journalCall(other, "DisConnect");
    EXPECT_EQ(numbersOf(one), (std::vector<std::uint64_t>{1, 2}));
    EXPECT_EQ(numbersOf(other), (std::vector<std::uint64_t>{1, 3}));
}

} // namespace
