// Which addresses may be handed to the browser, on every system. Refused addresses never reach the
// system's opener; the cases here start no browser.

#include "platform_test_support.hpp"
#include "support/TempFolder.hpp"
#include "util/platform.hpp"

#include <gtest/gtest.h>
#include <string_view>

namespace {

using namespace std::string_view_literals;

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

// The opener refuses the same addresses. On POSIX the search path is an empty folder, so even an opener
// that let one through could start nothing.
TEST(WebAddressTest, OpenerRefusesEveryOtherScheme) {
    test_support::TempFolder emptyFolder;
    platform_test::ScopedEnvironment environment;
#ifndef _WIN32
    environment.set("PATH", emptyFolder.path().string());
#endif
    for (const std::string_view url :
         {"file:///etc/passwd"sv, "file://C:/Windows/System32/calc.exe"sv, "javascript:alert(1)"sv,
          "ftp://example.com"sv, "mailto:someone@example.com"sv, "ms-settings:privacy"sv,
          "C:\\Windows\\System32\\calc.exe"sv, "\\\\server\\share\\run.exe"sv, "http://"sv, "https://a b"sv,
          "https://example.com/\x01"sv, ""sv}) {
        EXPECT_FALSE(platform::openWebAddress(url)) << url;
    }
}

} // namespace
