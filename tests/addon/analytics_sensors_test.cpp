// The Sensors channel when its receiver does not take a send: the records are kept and go with the next
// flush, and a receiver that never takes them holds at most the newest 200.

#include "common_utils/AnalyticsReporter.hpp"
#include "common_utils/SensorsClient.hpp"
#include "loopback_server.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <condition_variable>
#include <mutex>
#include <numeric>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using nlohmann::json;

using Batches = std::vector<analytics::SensorsClient::Batch>;

std::vector<std::string> eventNames(const Batches& batches) {
    std::vector<std::string> names;
    for (const analytics::SensorsClient::Batch& batch : batches) {
        for (const json& record : json::parse(batch.request.body)) {
            names.push_back(record["event"]);
        }
    }
    return names;
}

TEST(SensorsKeptRecords, FailedSendsGoWithTheNextFlushUpToTheNewest200) {
    auto client = analytics::SensorsClient::initialise("http://127.0.0.1:9/sa?project=default", "RCID", false,
                                                       {{"identity_render_cid", "RCID"}});
    ASSERT_TRUE(client);

    // One failed send: its records come first in the next flush, whole.
    client->track("S_a", {{"n", std::int32_t{1}}}, 1000);
    Batches failed = client->flush();
    ASSERT_EQ(failed.size(), 1u);
    client->keepUnsent(failed[0].request, failed[0].order);
    client->track("S_b", {}, 2000);
    const Batches next = client->flush();
    EXPECT_EQ(eventNames(next), (std::vector<std::string>{"S_a", "S_b"}));
    EXPECT_EQ(json::parse(next[0].request.body)[0]["properties"]["n"], 1);
    EXPECT_TRUE(client->flush().empty());

    // A receiver that takes nothing: of 250 records the newest 200 stay, oldest first.
    for (int i = 0; i < 250; ++i) {
        client->track("S_" + std::to_string(i), {}, i);
    }
    for (const analytics::SensorsClient::Batch& batch : client->flush()) {
        client->keepUnsent(batch.request, batch.order);
    }
    client->track("S_last", {}, 999);
    const std::vector<std::string> names = eventNames(client->flush());
    ASSERT_EQ(names.size(), analytics::SensorsClient::kKeptRecords + 1);
    EXPECT_EQ(names.front(), "S_50");
    EXPECT_EQ(names[analytics::SensorsClient::kKeptRecords - 1], "S_249");
    EXPECT_EQ(names.back(), "S_last");
}

// Sends fail while later events are already being flushed, so their records come back in any order:
// the kept ones are the newest, in the order they were tracked, also when several share a millisecond.
TEST(SensorsKeptRecords, TheNewestAreKeptInTheOrderTheyHappened) {
    constexpr int kEvents = 260;
    struct Case {
        const char* name;
        std::vector<int> handBack; // the order in which the failed sends come back
        bool sameMillisecond;
    };
    std::vector<int> oldestFirst(kEvents);
    std::iota(oldestFirst.begin(), oldestFirst.end(), 0);
    const std::vector<int> newestFirst(oldestFirst.rbegin(), oldestFirst.rend());
    std::vector<int> oddsFirst;
    for (const int parity : {1, 0}) {
        for (int i = parity; i < kEvents; i += 2) {
            oddsFirst.push_back(i);
        }
    }
    std::vector<int> oldestLast(oldestFirst.begin() + 1, oldestFirst.end());
    oldestLast.push_back(0);
    const Case cases[] = {
        {"oldest first", oldestFirst, false},
        {"newest first", newestFirst, false},
        {"odd ones first", oddsFirst, false},
        {"the oldest last", oldestLast, false},
        {"newest first, one millisecond", newestFirst, true},
    };
    std::vector<std::string> expected;
    for (int i = kEvents - static_cast<int>(analytics::SensorsClient::kKeptRecords); i < kEvents; ++i) {
        expected.push_back("S_" + std::to_string(i));
    }
    expected.push_back("S_last");

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto client = analytics::SensorsClient::initialise("http://127.0.0.1:9/sa?project=default", "RCID",
                                                           false, {{"identity_render_cid", "RCID"}});
        ASSERT_TRUE(client);
        Batches sends;
        for (int i = 0; i < kEvents; ++i) {
            client->track("S_" + std::to_string(i), {}, c.sameMillisecond ? 7 : 1000 + i);
            Batches flushed = client->flush();
            ASSERT_EQ(flushed.size(), 1u);
            sends.push_back(std::move(flushed[0]));
        }
        for (const int i : c.handBack) {
            const analytics::SensorsClient::Batch& send = sends[static_cast<std::size_t>(i)];
            client->keepUnsent(send.request, send.order);
        }
        client->track("S_last", {}, c.sameMillisecond ? 7 : 5000);
        EXPECT_EQ(eventNames(client->flush()), expected);
    }
}

// Through the channel and its dispatcher, against a receiver that answers 500 once.
TEST(SensorsKeptRecords, TheChannelSendsARefusedEventAgainWithTheNext) {
    shelltest::LoopbackServer receiver;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> bodies;
    int outcomes = 0;
    receiver.handlers().Post("/sa", [&](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard lock(mutex);
        bodies.push_back(request.body);
        response.status = bodies.size() == 1 ? 500 : 200;
        response.set_content("{}", "application/json");
    });
    receiver.start();

    services::Services endpoints = services::defaults();
    endpoints.sensorsAnalytics = receiver.address();
    analytics::AnalyticsReporter channel(endpoints, [&](const http::Request&, const http::Response&) {
        {
            std::lock_guard lock(mutex);
            ++outcomes;
        }
        changed.notify_all();
    });
    channel.startSensors(3, "RCID", {}); // Sensors only: no GA requests in between
    channel.track("S_first", {}, false);
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, 30s, [&] { return outcomes == 1; }));
    }
    channel.track("S_second", {}, false);
    channel.shutdown(30s);

    std::lock_guard lock(mutex);
    ASSERT_EQ(bodies.size(), 2u);
    const auto names = [](const std::string& body) {
        std::vector<std::string> result;
        for (const json& record : json::parse(body)) {
            result.push_back(record["event"]);
        }
        return result;
    };
    EXPECT_EQ(names(bodies[0]), std::vector<std::string>{"S_first"});
    EXPECT_EQ(names(bodies[1]), (std::vector<std::string>{"S_first", "S_second"}));
}

} // namespace
