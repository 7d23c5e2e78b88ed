// Many passes of a few hundred elements, their nodes built on several threads, while other threads
// trigger the attribute debouncer, refresh the palette and report usage events. Meant for the thread
// sanitizer build as much as for the others: every node arrives whole, and nothing races.

#include "live_link_support.hpp"

#include "common_utils/analytics.hpp"
#include "ui/PaletteRefresh.hpp"
#include "vexac/LiveSync.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using live_test::LiveLinkTest;
using namespace std::chrono_literals;

constexpr std::uint32_t kElements = 240;
constexpr int kLinks = 6;        // Start ... Stop cycles, each a full pass of every element
constexpr int kEditsPerLink = 4; // live passes of one moved element each

// Boxes (even element numbers from 0) have 12 triangles, six-sided prisms 20.
int trianglesOfElement(std::uint32_t number) {
    return number % 2 == 1 ? 12 : 20;
}

// Runs `work` over and over on its own thread until the object goes.
class Busy {
public:
    explicit Busy(std::function<void()> work)
        : thread([work = std::move(work)](std::stop_token stop) {
              while (!stop.stop_requested()) {
                  work();
                  std::this_thread::sleep_for(1ms);
              }
          }) {}

private:
    std::jthread thread;
};

TEST_F(LiveLinkTest, ManyPassesOnSeveralThreadsWhileOtherThreadsWork) {
    startHost(live_test::generatedModel(kElements, 4));
    {
        std::atomic<int> events{0};
        const Busy debouncer([] { vexac::triggerDebouncedPass(); });
        const Busy palette([] {
            ui::RefreshPaletteStates();
            ui::RefreshPaletteEnabling();
        });
        const Busy usage([&events] {
            analytics::track("S_stress", {{"number", std::to_string(events.fetch_add(1))}});
        });

        for (int link = 0; link < kLinks; ++link) {
            host->runMenuCommand("Start Vexa Render"); // a new session: every element on several threads
            for (int edit = 0; edit < kEditsPerLink; ++edit) {
                host->moveElement(live_test::numberedGuid(static_cast<std::uint32_t>(link * 7 + edit + 1)),
                                  {0, 0, 0.1});
                host->pump(); // debounced passes and palette refreshes posted meanwhile
            }
            host->runMenuCommand("Start Vexa Render"); // stop
        }
    } // the busy threads end here
    host->pump();

    const std::vector<nlohmann::json> records = journal();
    live_test::expectNodesWholePerThread(records);
    const std::vector<std::uint64_t> sessions = createdSessions();
    ASSERT_EQ(sessions.size(), static_cast<std::size_t>(kLinks));
    for (const std::uint64_t session : sessions) {
        SCOPED_TRACE(session);
        const nlohmann::json state = sessionState(session);
        ASSERT_EQ(state["nodes"].size(), kElements);
        EXPECT_TRUE(state["openNodes"].empty());
        for (std::uint32_t number = 1; number <= kElements; ++number) {
            const std::string name = live_test::guidText(number);
            ASSERT_TRUE(state["nodes"].contains(name)) << name;
            EXPECT_EQ(state["nodes"][name]["triangles"].get<int>(), trianglesOfElement(number)) << name;
        }
    }
}

} // namespace
