// Which addresses may be handed to the browser, and how the browser is started: xdg-open with the
// address as its only argument, no shell in between. The tests put a recording stand-in for xdg-open
// on the PATH; no real browser is started.

#include "platform_test_support.hpp"
#include "util/platform.hpp"

#include <cerrno>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/wait.h>

namespace {

using namespace std::string_view_literals;
using platform_test::ScopedEnvironment;
using platform_test::TemporaryFolder;

struct AddressCase {
    std::string_view url;
    bool accepted;
};

TEST(WebAddressTest, AcceptsOnlyHttpAndHttpsWithAHost) {
    const AddressCase cases[] = {
        {"http://example.com", true},
        {"https://example.com/help?page=1&lang=en#top", true},
        {"HTTPS://EXAMPLE.COM/", true},
        {"hTtP://x", true},
        {"https://user:secret@example.com:8443/path", true},
        {"http://127.0.0.1:8080/", true},
        {"http://[::1]:8080/", true},
        {"https://例え.jp/パス", true},
        {"https://example.com/a%20b", true},

        {"", false},
        {"http://", false},
        {"https://", false},
        {"http:///etc/passwd", false},
        {"http://:80/", false},
        {"http://user@/", false},
        {"http://[]/", false},
        {"http:example.com", false},
        {"https//example.com", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"javascript://example.com/%0Aalert(1)", false},
        {"ftp://example.com", false},
        {"httpx://example.com", false},
        {"mailto:someone@example.com", false},
        {"/usr/bin/xterm", false},
        {" http://example.com", false},
        {"https://a b", false},
        {"https://example.com/\n", false},
        {"https://example.com/\ttab", false},
        {"https://exa\x7Fmple.com", false},
        {"https://example.com\0.evil"sv, false},
        {"https://example.com/\xC2\x85", false}, // U+0085, a C1 line break
        {"https://example.com/\xFF", false},     // not UTF-8
        {"https://example.com/\xE2\x82", false}, // cut-off UTF-8
    };
    for (const AddressCase& c : cases) {
        EXPECT_EQ(platform::isWebAddress(c.url), c.accepted) << '"' << c.url << '"';
    }
}

// Puts a stand-in xdg-open first on the PATH that records each call (argument count, then the
// argument) in its own file, and makes this process the reaper of orphaned descendants, so that
// every opener started can be waited for and counted.
class OpenWebAddressTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(bin);
        std::filesystem::create_directories(calls);
        environment.set("PATH", bin.string());
        ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    }
    void TearDown() override { prctl(PR_SET_CHILD_SUBREAPER, 0); }

    void installOpener() {
        const std::filesystem::path opener = bin / "xdg-open";
        std::ofstream(opener) << "#!/bin/sh\n"
                              << "PATH=/usr/bin:/bin\n"
                              << "printf '%s\\n' \"$#\" \"$1\" > '" << calls.string() << "/call.$$.tmp'\n"
                              << "mv '" << calls.string() << "/call.$$.tmp' '" << calls.string()
                              << "/call.$$'\n";
        std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    }

    // Waits for every opener started so far (they are orphans re-parented to this process).
    int reapOpeners() {
        int count = 0;
        int status = 0;
        for (;;) {
            const pid_t pid = waitpid(-1, &status, 0);
            if (pid > 0) {
                ++count;
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "opener failed";
            } else if (errno != EINTR) {
                return count;
            }
        }
    }

    std::vector<std::string> recordedCalls() const {
        std::vector<std::string> recorded;
        for (const auto& entry : std::filesystem::directory_iterator(calls)) {
            std::ifstream file(entry.path());
            std::stringstream content;
            content << file.rdbuf();
            recorded.push_back(content.str());
        }
        return recorded;
    }

    TemporaryFolder folder;
    std::filesystem::path bin = folder / "bin";
    std::filesystem::path calls = folder / "calls";
    ScopedEnvironment environment;
};

TEST_F(OpenWebAddressTest, StartsTheOpenerWithTheAddressAsItsOnlyArgument) {
    installOpener();
    // Characters a shell would act on must arrive as they are.
    const std::string url = "https://example.com/help?a=1&b=$(touch${IFS}x);`id`|cat>'q'\"r\"*";
    ASSERT_TRUE(platform::isWebAddress(url));

    EXPECT_TRUE(platform::openWebAddress(url));

    EXPECT_EQ(reapOpeners(), 1);
    EXPECT_EQ(recordedCalls(), std::vector<std::string>{"1\n" + url + "\n"});
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / "x"));
}

TEST_F(OpenWebAddressTest, RefusedAddressesStartNothing) {
    installOpener();
    for (const std::string_view url :
         {"file:///etc/passwd"sv, "javascript:alert(1)"sv, "http://"sv, "https://a b"sv,
          "https://example.com/\x01"sv, ""sv, "ftp://example.com"sv}) {
        EXPECT_FALSE(platform::openWebAddress(url)) << url;
    }
    EXPECT_EQ(reapOpeners(), 0);
    EXPECT_TRUE(recordedCalls().empty());
}

TEST_F(OpenWebAddressTest, ReportsAMissingOpener) {
    EXPECT_FALSE(platform::openWebAddress("https://example.com/"));
    EXPECT_EQ(reapOpeners(), 0);
}

} // namespace
