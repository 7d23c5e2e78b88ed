// The analytics dispatcher: callers only enqueue, one thread sends, the queue is bounded, and shutting
// down ends within its flush limit even when the services hang or are gone. Names carry "Thread" /
// "Queue" so the thread sanitizer's run picks them up.

#include "common_utils/RequestDispatcher.hpp"
#include "common_utils/analytics.hpp"
#include "shell_test_support.hpp"
#include "sim/FakeServices.hpp"
#include "support/TempFolder.hpp"
#include "support/files.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

http::Request requestTo(const std::string& base, const std::string& path, int n) {
    http::Request request;
    request.url = base + path;
    request.headers = {{"content-type", "application/json"}};
    request.body = "{\"n\":" + std::to_string(n) + "}";
    request.timeoutMs = 1000;
    return request;
}

// A bound on how long a call may block before the test gives up (not a speed check).
template <typename F> bool endsWithin(std::chrono::seconds bound, F&& call) {
    auto done = std::async(std::launch::async, std::forward<F>(call));
    return done.wait_for(bound) == std::future_status::ready;
}

TEST(AnalyticsDispatcherQueueTest, SendsInOrderFromSeveralProducerThreads) {
    test_support::TempFolder folder("dispatch");
    sim::FakeServices services(folder.path() / "services", sim::UpdateAnswer{});
    analytics::RequestDispatcher dispatcher(256);
    std::vector<std::thread> producers;
    for (int t = 0; t < 4; ++t) {
        producers.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i) {
                EXPECT_TRUE(dispatcher.post(requestTo(services.baseAddress(), "/mp/collect", t * 100 + i)));
            }
        });
    }
    for (std::thread& producer : producers) {
        producer.join();
    }
    dispatcher.shutdown(10s);
    const auto requests = services.requests();
    ASSERT_EQ(requests.size(), 40u);
    // Each producer's requests arrive in the order it posted them.
    for (int t = 0; t < 4; ++t) {
        int last = -1;
        for (const auto& request : requests) {
            const int n = nlohmann::json::parse(request["body"].get<std::string>())["n"];
            if (n / 100 == t) {
                EXPECT_GT(n, last);
                last = n;
            }
        }
    }
}

TEST(AnalyticsDispatcherQueueTest, AFullQueueRefusesInsteadOfBlocking) {
    test_support::TempFolder folder("dispatch_full");
    sim::FakeServices services(folder.path() / "services", sim::UpdateAnswer{200, "{}", 60000ms});
    analytics::RequestDispatcher dispatcher(3);
    // The first request hangs at the service; the queue then holds three more and refuses the rest.
    int accepted = 0;
    for (int i = 0; i < 10; ++i) {
        accepted +=
            dispatcher.post(requestTo(services.baseAddress(), "/fusion-api/upgrade/pluginUpdateAvailable", i))
                ? 1
                : 0;
    }
    EXPECT_GE(accepted, 3);
    EXPECT_LE(accepted, 4);
    EXPECT_TRUE(endsWithin(30s, [&] { dispatcher.shutdown(300ms); }));
    EXPECT_FALSE(dispatcher.post(requestTo(services.baseAddress(), "/mp/collect", 99)));
}

TEST(AnalyticsDispatcherThreadTest, ShutdownAbortsAHangingTransferAndJoins) {
    test_support::TempFolder folder("dispatch_hang");
    sim::FakeServices services(folder.path() / "services", sim::UpdateAnswer{200, "{}", 60000ms});
    analytics::RequestDispatcher dispatcher(16);
    http::Request hanging = requestTo(services.baseAddress(), "/fusion-api/upgrade/pluginUpdateAvailable", 1);
    hanging.timeoutMs = 60000; // only the shutdown can end it
    ASSERT_TRUE(dispatcher.post(hanging));
    ASSERT_TRUE(services.waitForRequest([](const auto&) { return true; }, 10s));
    EXPECT_TRUE(endsWithin(30s, [&] { dispatcher.shutdown(200ms); }));
}

// The whole facade with services that hang or are gone: every call returns without waiting on the
// network, and quitting ends within the flush limit.
class AnalyticsServicesDownThreadTest : public ::testing::TestWithParam<bool> {};

TEST_P(AnalyticsServicesDownThreadTest, CallsReturnAndShutdownEnds) {
    const bool hanging = GetParam();
    test_support::TempFolder folder("analytics_down");
    sim::FakeServices services(folder.path() / "services", sim::UpdateAnswer{});
    shelltest::ScopedEnv roaming("XDG_CONFIG_HOME", (folder.path() / "config").string());
    shelltest::ScopedEnv local("XDG_DATA_HOME", (folder.path() / "data").string());
    // Hanging: a listening socket that never answers. Gone: a port nothing listens on any more.
    std::string address = services.baseAddress();
    int listener = -1;
    if (hanging) {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(listener, 0);
        sockaddr_in local4{};
        local4.sin_family = AF_INET;
        local4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&local4), sizeof local4), 0);
        ASSERT_EQ(::listen(listener, 64), 0);
        socklen_t length = sizeof local4;
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&local4), &length);
        address = "http://127.0.0.1:" + std::to_string(ntohs(local4.sin_port));
    } else {
        services.stop();
    }
    test_support::writeFile(
        folder.path() / "down.json",
        nlohmann::json{{"googleAnalytics", address}, {"sensorsAnalytics", address}}.dump());
    shelltest::ScopedEnv servicesFile("VEXAC_SERVICES", (folder.path() / "down.json").string());

    analytics::init(1, u"Archicad");
    analytics::start(1, "RCID", {{"dcc_version", std::string("archicad_28")}});
    std::vector<std::thread> callers;
    for (int t = 0; t < 3; ++t) {
        callers.emplace_back([] {
            for (int i = 0; i < 20; ++i) {
                analytics::track("S_sync_once", {{"operation", std::string()}});
                analytics::track_ga("P_ac_settings");
            }
        });
    }
    for (std::thread& caller : callers) {
        caller.join();
    }
    EXPECT_TRUE(endsWithin(30s, [] { analytics::shutdown(); }));
    if (listener >= 0) {
        ::close(listener);
    }
}

INSTANTIATE_TEST_SUITE_P(Services, AnalyticsServicesDownThreadTest, ::testing::Values(true, false),
                         [](const auto& info) { return std::string(info.param ? "Hanging" : "Gone"); });

} // namespace
