// How the browser is started on POSIX: xdg-open with the address as its only argument, no shell in
// between, started without waiting for it and reaped afterwards. The tests put a recording stand-in for
// xdg-open on the PATH; no real browser is started.

#include "platform_test_support.hpp"
#include "support/TempFolder.hpp"
#include "support/files.hpp"
#include "util/platform.hpp"

#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace std::string_view_literals;
using platform_test::ScopedEnvironment;
using test_support::readFile;
using test_support::TempFolder;

// The processes this process started and has not reaped yet (a finished, unreaped one is a zombie),
// from every thread's list of children.
std::vector<std::string> childrenOfThisProcess() {
    std::vector<std::string> children;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::istringstream list(readFile(task.path() / "children"));
        for (std::string pid; list >> pid;) {
            children.push_back(pid);
        }
    }
    return children;
}

// Puts a stand-in xdg-open first on the PATH that records each call (argument count, then the
// argument) in its own file and then keeps running until the test lets it go, as an opener that waits
// for the browser does.
class OpenWebAddressTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(bin);
        std::filesystem::create_directories(calls);
        environment.set("PATH", bin.string());
    }
    // No opener may be left running or unreaped after a test.
    void TearDown() override {
        releaseOpeners();
        EXPECT_TRUE(waitUntilNoChildren()) << "an opener was not reaped";
    }

    // `firstLines` run before the call is recorded.
    void installOpener(const std::string& firstLines = {}) {
        const std::filesystem::path opener = bin / "xdg-open";
        const std::string folder = calls.string();
        std::ofstream(opener) << "#!/bin/sh\n"
                              << "PATH=/usr/bin:/bin\n"
                              << firstLines << "printf '%s\\n' \"$#\" \"$1\" > '" << folder
                              << "'/call.$$.tmp\n"
                              << "mv '" << folder << "'/call.$$.tmp '" << folder << "'/call.$$\n"
                              << "while [ ! -e '" << release.string() << "' ]; do sleep 0.01; done\n";
        std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    }

    void releaseOpeners() { std::ofstream(release) << "go"; }

    std::vector<std::string> recordedCalls() const {
        std::vector<std::string> recorded;
        for (const auto& entry : std::filesystem::directory_iterator(calls)) {
            if (entry.path().extension() != ".tmp") {
                recorded.push_back(readFile(entry.path()));
            }
        }
        return recorded;
    }

    // The openers are started before openWebAddress returns but record their call a moment later.
    std::vector<std::string> waitForCalls(std::size_t count) const {
        for (int i = 0; i < 3000 && recordedCalls().size() < count; ++i) {
            std::this_thread::sleep_for(10ms);
        }
        return recordedCalls();
    }

    // The reaper looks for finished openers now and then; a broken one would leave them for good.
    static bool waitUntilNoChildren() {
        for (int i = 0; i < 3000 && !childrenOfThisProcess().empty(); ++i) {
            std::this_thread::sleep_for(10ms);
        }
        return childrenOfThisProcess().empty();
    }

    TempFolder folder;
    std::filesystem::path bin = folder / "bin";
    std::filesystem::path calls = folder / "calls";
    std::filesystem::path release = folder / "release";
    ScopedEnvironment environment;
};

TEST_F(OpenWebAddressTest, StartsTheOpenerWithTheAddressAsItsOnlyArgument) {
    installOpener();
    // Characters a shell would act on must arrive as they are.
    const std::string url = "https://example.com/help?a=1&b=$(touch${IFS}x);`id`|cat>'q'\"r\"*";
    ASSERT_TRUE(platform::isWebAddress(url));

    // The opener is still running (it waits for the release) when the call returns.
    EXPECT_TRUE(platform::openWebAddress(url));

    EXPECT_EQ(waitForCalls(1), std::vector<std::string>{"1\n" + url + "\n"});
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / "x"));
    EXPECT_EQ(childrenOfThisProcess().size(), 1u) << "the opener runs on after the call";
}

// The opener gets only standard input, output and error: a descriptor of the host's that is not marked
// close-on-exec (a log file, a socket) stays with the host.
TEST_F(OpenWebAddressTest, TheOpenerInheritsOnlyTheStandardDescriptors) {
    constexpr int kHostDescriptor = 57;
    const std::filesystem::path seen = folder / "descriptor";
    installOpener("if [ -e /proc/$$/fd/57 ]; then echo inherited; else echo closed; fi > '" + seen.string() +
                  "'\n");
    const int file = ::open((folder / "host.log").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(file, 0);
    ASSERT_EQ(::dup2(file, kHostDescriptor), kHostDescriptor);
    ::close(file);
    const bool started = platform::openWebAddress("https://example.com/");
    ::close(kHostDescriptor);

    ASSERT_TRUE(started);
    ASSERT_EQ(waitForCalls(1).size(), 1u);
    EXPECT_EQ(readFile(seen), "closed\n");
}

// Openers started at once from several threads are all started and all reaped.
TEST_F(OpenWebAddressTest, OpenersFromSeveralThreadsAreAllReaped) {
    installOpener();
    constexpr int openers = 4;
    std::vector<int> started(openers, 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < openers; ++i) {
        threads.emplace_back([&started, i] {
            started[static_cast<std::size_t>(i)] =
                platform::openWebAddress("https://example.com/" + std::to_string(i)) ? 1 : 0;
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(started, std::vector<int>(openers, 1));
    EXPECT_EQ(waitForCalls(openers).size(), static_cast<std::size_t>(openers));
}

TEST_F(OpenWebAddressTest, RefusedAddressesStartNothing) {
    installOpener();
    for (const std::string_view url :
         {"file:///etc/passwd"sv, "javascript:alert(1)"sv, "http://"sv, "https://a b"sv,
          "https://example.com/\x01"sv, ""sv, "ftp://example.com"sv}) {
        EXPECT_FALSE(platform::openWebAddress(url)) << url;
    }
    EXPECT_TRUE(childrenOfThisProcess().empty());
    EXPECT_TRUE(recordedCalls().empty());
}

TEST_F(OpenWebAddressTest, ReportsAMissingOpener) {
    EXPECT_FALSE(platform::openWebAddress("https://example.com/"));
    EXPECT_TRUE(childrenOfThisProcess().empty());
}

} // namespace
