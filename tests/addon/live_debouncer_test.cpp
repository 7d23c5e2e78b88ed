// The change debouncer: a burst of triggers gives one action, no earlier than the quiet period after the
// last trigger; cancel and stop drop what is pending and leave no thread behind.

#include "vexac/ChangeDebouncer.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = vexac::ChangeDebouncer::Clock;

// Triggers a ChangeDebouncer in bursts and checks when, how often and on which thread its action
// runs. Each action writes to a log, and the test waits until nothing is pending before it reads
// that log. The quiet period of 60 ms is longer than the gaps in the burst table, so a burst never
// falls apart by design. Tests that expect no action cannot wait for an event and sleep three
// quiet periods, 180 ms, instead.
constexpr auto kQuiet = 60ms;

// Filled on the debouncer's worker and read on the test's thread. The vectors are read without the
// lock only once settle() has returned and the count is checked.
struct FireLog {
    std::mutex fireMutex;
    std::vector<Clock::time_point> times;
    std::vector<std::thread::id> threads;

    void record() {
        std::lock_guard lock(fireMutex);
        times.push_back(Clock::now());
        threads.push_back(std::this_thread::get_id());
    }
    std::size_t count() {
        std::lock_guard lock(fireMutex);
        return times.size();
    }
};

// Waits (bounded) until the debouncer has nothing pending.
void settle(const vexac::ChangeDebouncer& debouncer) {
    // After five seconds the wait gives up, so a stuck debouncer shows as a wrong count and not as
    // a hang. The callers read the log straight afterwards and so rely on isPending() staying true
    // until the action has run.
    const auto limit = Clock::now() + 5s;
    while (debouncer.isPending() && Clock::now() < limit) {
        std::this_thread::sleep_for(5ms);
    }
}

struct BurstCase {
    const char* name;
    int triggers;
    std::chrono::milliseconds gap; // between two triggers, shorter than the quiet period
};

class DebouncerBurst : public ::testing::TestWithParam<BurstCase> {};

TEST_P(DebouncerBurst, FiresOnceAfterTheQuietPeriodFollowingTheLastTrigger) {
    FireLog log;
    vexac::ChangeDebouncer debouncer(kQuiet, [&] { log.record(); });
    Clock::time_point lastTrigger;
    for (int i = 0; i < GetParam().triggers; ++i) {
        if (i > 0) {
            std::this_thread::sleep_for(GetParam().gap);
        }
        // Taken just before the trigger, so the measured distance includes the whole quiet period
        // and cannot come out short through the test's own delay.
        lastTrigger = Clock::now();
        debouncer.trigger();
    }
    settle(debouncer);
    ASSERT_EQ(log.count(), 1u);
    EXPECT_GE(log.times.front() - lastTrigger, kQuiet);
    EXPECT_NE(log.threads.front(), std::this_thread::get_id()); // the worker keeps time, not the caller
}

// RestartedEachTime shows that each trigger restarts the wait: five triggers 40 ms apart put the
// last one at about 160 ms, so the action is due at about 220 ms. A timer that ran from the first
// trigger would fire at 60 ms, in the middle of the burst.
INSTANTIATE_TEST_SUITE_P(Table, DebouncerBurst,
                         ::testing::Values(BurstCase{"Single", 1, 0ms}, BurstCase{"ThreeQuick", 3, 10ms},
                                           BurstCase{"RestartedEachTime", 5, 40ms}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Debouncer, TwoBurstsFarApartFireTwice) {
    FireLog log;
    vexac::ChangeDebouncer debouncer(kQuiet, [&] { log.record(); });
    debouncer.trigger();
    settle(debouncer);
    debouncer.trigger();
    settle(debouncer);
    EXPECT_EQ(log.count(), 2u);
}

TEST(Debouncer, CancelDropsThePendingAction) {
    FireLog log;
    vexac::ChangeDebouncer debouncer(kQuiet, [&] { log.record(); });
    debouncer.trigger();
    debouncer.cancel();
    EXPECT_FALSE(debouncer.isPending());
    std::this_thread::sleep_for(kQuiet * 3);
    EXPECT_EQ(log.count(), 0u);
    EXPECT_TRUE(debouncer.hasWorker()); // idle, ready for the next trigger
}

TEST(Debouncer, CancelWaitsForAFireInProgress) {
    std::atomic<bool> inFire{false};
    std::atomic<bool> fireDone{false};
    // The 1 ms period starts the action almost at once, and its 50 ms sleep leaves time to call
    // cancel() while it is still running.
    vexac::ChangeDebouncer debouncer(1ms, [&] {
        inFire = true;
        std::this_thread::sleep_for(50ms);
        fireDone = true;
    });
    debouncer.trigger();
    const auto limit = Clock::now() + 5s;
    while (!inFire && Clock::now() < limit) {
        std::this_thread::yield();
    }
    // Without an action under way, cancel() would merely drop a pending one and the check below
    // would test something else.
    ASSERT_TRUE(inFire);
    debouncer.cancel();
    EXPECT_TRUE(fireDone); // cancel returned only after the hand-off finished
}

TEST(Debouncer, StopJoinsTheWorkerAndATriggerStartsANewOne) {
    FireLog log;
    vexac::ChangeDebouncer debouncer(kQuiet, [&] { log.record(); });
    debouncer.trigger();
    debouncer.stop();
    EXPECT_FALSE(debouncer.hasWorker());
    std::this_thread::sleep_for(kQuiet * 3);
    EXPECT_EQ(log.count(), 0u);

    // stop() is not final: the next trigger brings up a new worker, and the action dropped earlier
    // does not come back, so the count is 1.
    debouncer.trigger();
    EXPECT_TRUE(debouncer.hasWorker());
    settle(debouncer);
    EXPECT_EQ(log.count(), 1u);
}

TEST(Debouncer, TriggersFromSeveralThreadsGiveOneAction) {
    FireLog log;
    vexac::ChangeDebouncer debouncer(kQuiet, [&] { log.record(); });
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            // The four threads make 80 triggers in quick succession, and all of them must merge
            // into one action.
            for (int i = 0; i < 20; ++i) {
                debouncer.trigger();
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    settle(debouncer);
    EXPECT_EQ(log.count(), 1u);
}

TEST(Debouncer, AFailingActionDoesNotEndTheWorker) {
    FireLog log;
    bool first = true;
    vexac::ChangeDebouncer debouncer(kQuiet, [&] {
        // Recorded before the throw, so the failed run counts too and the total is 2.
        log.record();
        // std::exchange returns the old value and stores false, so only the first run throws.
        if (std::exchange(first, false)) {
            throw std::runtime_error("hand-off failed");
        }
    });
    debouncer.trigger();
    settle(debouncer);
    debouncer.trigger();
    settle(debouncer);
    EXPECT_EQ(log.count(), 2u);
}

} // namespace
