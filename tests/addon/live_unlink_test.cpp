// How the live link ends: a session the renderer lost, Live Sync switched off, the host quitting and the
// add-on unloaded with a project open; what is dropped and detached, and in which order the user sees it.

#include "live_link_support.hpp"
#include "logging_support.hpp"
#include "support/files.hpp"

#include "util/logging.hpp"

#include "HostCalls.hpp"

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using live_test::LiveLinkTest;
using live_test::passCount;
using namespace std::chrono_literals;

// The first transcript line of that kind containing `text`, or the end.
std::size_t lineOf(const std::vector<sim::TranscriptLine>& lines, sim::LineKind kind,
                   const std::string& text) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind == kind && lines[i].text.find(text) != std::string::npos) {
            return i;
        }
    }
    return lines.size();
}

TEST_F(LiveLinkTest, ALostSessionResetsTheMenuAndPaletteBeforeItsMessage) {
    startHost(live_test::generatedModel(4, 2));
    host->runMenuCommand("Start Vexa Render");
    ASSERT_EQ(host->cameraObserverCount(), 1u);
    configure({{"connectStatus", 6}});
    host->runMenuCommand("Live Sync");
    const std::size_t before = host->transcript().size();
    host->runMenuCommand("Sync Once");

    std::vector<sim::TranscriptLine> lines = host->transcript().lines();
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(before));
    const std::size_t message = lineOf(lines, sim::LineKind::Dialog, "Sync process disconnected.");
    ASSERT_LT(message, lines.size());
    for (const std::string change :
         {"\"Sync Once\" disabled", "\"Live Sync\" disabled", "\"Sync View\" disabled",
          "\"Sync Camera\" disabled", "\"Sync Light\" disabled", "\"Start Vexa Render\" unchecked"}) {
        EXPECT_LT(lineOf(lines, sim::LineKind::Menu, change), message) << change;
    }
    // The palette's Sync Once button (item 2) too.
    EXPECT_LT(lineOf(lines, sim::LineKind::Palette, "item 2: disabled"), message);
    // The camera observer went with the session.
    EXPECT_EQ(host->cameraObserverCount(), 0u);
}

TEST_F(LiveLinkTest, LiveSyncOffDropsAPendingPassEvenWhenSwitchedOnAgain) {
    startHost(live_test::generatedModel(4, 2));
    host->runMenuCommand("Start Vexa Render");
    host->changeMaterial("Material 1", sim::MaterialChange::parse({"surface", "0.9", "0.1", "0.1"}));
    host->runMenuCommand("Live Sync"); // off: the change waiting for its quiet period is dropped
    host->runMenuCommand("Live Sync"); // on again: the next change transfers, not the dropped one
    host->pumpFor(800ms);
    EXPECT_EQ(passCount(journal()), 1u);

    host->changeMaterial("Material 2", sim::MaterialChange::parse({"surface", "0.1", "0.9", "0.1"}));
    ASSERT_TRUE(host->pumpUntil([] { return passCount(journal()) == 2; }, 5s));
}

TEST_F(LiveLinkTest, QuittingDropsAPendingPass) {
    const std::filesystem::path logs = home.path() / "logs";
    configure({{"logFolder", logs.string()}});
    startHost(live_test::generatedModel(4, 2));
    host->runMenuCommand("Start Vexa Render");
    host->changeMaterial("Material 1", sim::MaterialChange::parse({"surface", "0.9", "0.1", "0.1"}));
    host->quit();
    std::this_thread::sleep_for(800ms); // past the quiet period: a pass left pending would be posted now

    EXPECT_EQ(passCount(journal()), 1u);
    spdlog::default_logger()->flush();
    for (const shelltest::LogLine& line :
         shelltest::parseLog(test_support::readFile(logs / util::kLogFileName))) {
        EXPECT_EQ(line.message.find("live transfer"), std::string::npos) << line.message;
    }
    for (const sim::TranscriptLine& line : host->transcript().lines()) {
        EXPECT_NE(line.kind, sim::LineKind::Error) << line.text;
    }
}

TEST_F(LiveLinkTest, UnloadingWithAProjectOpenDetachesTheCameraObserver) {
    startHost(live_test::generatedModel(3, 1));
    host->runMenuCommand("Start Vexa Render");
    ASSERT_EQ(host->cameraObserverCount(), 1u);
    ASSERT_TRUE(host->isProjectOpen());
    // The host lets the add-on go while the project stays open.
    EXPECT_EQ(FreeData(), NoError);
    EXPECT_EQ(host->cameraObserverCount(), 0u);
    EXPECT_TRUE(createdSession(1)["destroyed"].get<bool>());
}

} // namespace
