// A request whose host name the name server never answers ends at its own timeout, or at the abort,
// like any other transfer; the lookup left behind holds nobody. Each case runs in a child process with
// a silent name server of its own (silent_name_server.hpp), skipped where that cannot be made.

#include "common_utils/HttpClient.hpp"
#include "silent_name_server.hpp"
#include "support/TempFolder.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using silentdns::Clock;

// What a request may take beyond its timeout or abort: the transfer's last steps on a loaded machine.
constexpr std::chrono::milliseconds kMargin{1000};

struct LookupCase {
    const char* name;
    long timeoutMs;
    std::optional<std::chrono::milliseconds> abortAfter;
    std::chrono::milliseconds bound; // the timeout or the abort, whichever comes first
};

void PrintTo(const LookupCase& c, std::ostream* os) {
    *os << c.name;
}

// The child's part: one request to a name only the silent name server could answer. Its answer:
// "skip <why>" or "post <milliseconds> <status> <queries> <error>".
std::string postWithSilentNameServer(const LookupCase& c, const std::filesystem::path& folder) {
    if (std::string failure = silentdns::isolateNameResolution(folder); !failure.empty()) {
        return "skip " + failure;
    }
    silentdns::SilentNameServer nameServer;
    if (!nameServer.failure().empty()) {
        return "skip " + nameServer.failure();
    }
    http::Request request;
    request.url = "http://service.vexa-silent-dns.test/x";
    request.body = "{}";
    request.timeoutMs = c.timeoutMs;
    std::atomic<bool> abort{false};
    std::thread aborter;
    if (c.abortAfter) {
        aborter = std::thread([&] {
            std::this_thread::sleep_for(*c.abortAfter);
            abort.store(true);
        });
    }
    const auto start = Clock::now();
    const http::Response response = http::post(request, &abort);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    if (aborter.joinable()) {
        aborter.join();
    }
    return "post " + std::to_string(took.count()) + " " + std::to_string(response.status) + " " +
           std::to_string(nameServer.queries()) + " " + response.error;
}

class RequestWithSilentNameServer : public ::testing::TestWithParam<LookupCase> {};

TEST_P(RequestWithSilentNameServer, EndsAtItsTimeoutOrAbort) {
    const LookupCase& c = GetParam();
    test_support::TempFolder folder("silent_dns_http");
    const std::string answer =
        silentdns::inChildProcess([&] { return postWithSilentNameServer(c, folder.path()); });
    std::istringstream words(answer);
    std::string kind;
    words >> kind;
    if (kind == "skip") {
        GTEST_SKIP() << "no namespace of the test's own with a silent name server (" << answer.substr(5)
                     << "); the test needs the rights to make mount and network namespaces (root)";
    }
    ASSERT_EQ(kind, "post") << answer;
    long milliseconds = 0;
    long status = -1;
    int queries = 0;
    words >> milliseconds >> status >> queries;
    EXPECT_EQ(status, 0) << answer;
    EXPECT_GE(queries, 1) << answer; // the lookup was with the name server when the request ended
    EXPECT_LT(milliseconds, (c.bound + kMargin).count()) << answer;
}

INSTANTIATE_TEST_SUITE_P(Cases, RequestWithSilentNameServer,
                         ::testing::Values(LookupCase{"timeout", 500, std::nullopt, 500ms},
                                           LookupCase{"abort", 30'000, 300ms, 300ms}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
