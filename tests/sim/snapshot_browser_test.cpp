// How the simulated host starts the browser for pictures of the preview page: the sandbox stays on
// unless the process runs as root, and a machine without Chromium gets the command that installs it.

#include <gtest/gtest.h>

#include "sim/HostError.hpp"
#include "sim/Snapshot.hpp"
#include "support/TempFolder.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Checks the browser's argument list as a plain value, without starting anything, and then the two
// calls that need a browser when none can be found. The second part runs in a fixture that points
// PATH at an empty folder for the length of one test. PATH belongs to the whole process, so the
// fixture puts it back afterwards.
TEST(SnapshotBrowser, TheSandboxIsSwitchedOffOnlyForRoot) {
    const sim::BrowserOptions options;
    const auto asUser = sim::browserArguments("/usr/bin/chromium", "/tmp/profile", options, 4000, false);
    const auto asRoot = sim::browserArguments("/usr/bin/chromium", "/tmp/profile", options, 4000, true);
    EXPECT_EQ(std::count(asUser.begin(), asUser.end(), "--no-sandbox"), 0);
    EXPECT_EQ(std::count(asRoot.begin(), asRoot.end(), "--no-sandbox"), 1);
    // Nothing else differs: the same headless, private-profile, bounded run.
    auto withoutFlag = asRoot;
    // std::remove only moves the kept arguments forward; the erase cuts off the leftover tail.
    // What remains must equal the user's list in content and in order.
    withoutFlag.erase(std::remove(withoutFlag.begin(), withoutFlag.end(), "--no-sandbox"), withoutFlag.end());
    EXPECT_EQ(withoutFlag, asUser);
    // Stops here on an empty list, since front() below needs an element.
    ASSERT_FALSE(asUser.empty());
    EXPECT_EQ(asUser.front(), "/usr/bin/chromium");
    for (const char* expected : {"--headless=new", "--user-data-dir=/tmp/profile",
                                 "--virtual-time-budget=4000", "--disable-background-networking"}) {
        EXPECT_EQ(std::count(asUser.begin(), asUser.end(), expected), 1) << expected;
    }
}

class SnapshotWithoutChromium : public ::testing::Test {
protected:
    void SetUp() override {
        const char* path = std::getenv("PATH");
        if (path != nullptr) {
            // Copied before setenv runs, because that call may invalidate the pointer getenv
            // returned.
            savedPath = path;
        }
        ::setenv("PATH", empty.c_str(), 1);
    }
    void TearDown() override {
        // An empty optional means PATH was not set at all, which is not the same as set to
        // nothing, so it is removed again.
        if (savedPath) {
            ::setenv("PATH", savedPath->c_str(), 1);
        } else {
            ::unsetenv("PATH");
        }
    }
    std::optional<std::string> savedPath;
    test_support::TempFolder emptyFolder{"no-chromium"};
    // Must stay below emptyFolder: members are initialised in the order they are declared, and
    // this one reads the folder's path.
    const fs::path empty = emptyFolder.path();
};

TEST_F(SnapshotWithoutChromium, ThePictureFailsWithTheCommandThatInstallsIt) {
    EXPECT_FALSE(sim::findChromium());
    const fs::path png = empty / "picture.png";
    // Round 0 takes a picture, round 1 only loads the page; both must fail with the same message.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt == 0 ? "snapshot" : "page");
        try {
            if (attempt == 0) {
                sim::snapshotPreview("http://127.0.0.1:9/", 1, png);
            } else {
                sim::loadPreviewPage("http://127.0.0.1:9/", 1);
            }
            // Reached only if the call returned. It records the failure without leaving the test,
            // so the other round still runs.
            ADD_FAILURE() << "a picture without a browser";
        } catch (const sim::HostError& e) {
            EXPECT_STREQ(e.what(), "chromium is not installed (scripts/setup.sh --snapshot installs it)");
        }
    }
    EXPECT_FALSE(fs::exists(png));
}

} // namespace
