// The analytics facade against recording services on 127.0.0.1: what the Google Analytics endpoint and
// the Sensors receiver receive through a run (init, launch, start, events, shutdown), first-visit
// markers on a clean and a second run, and calls outside a run.

#include "common_utils/VexaClientID.hpp"
#include "common_utils/analytics.hpp"
#include "shell_test_support.hpp"
#include "sim/FakeServices.hpp"
#include "support/TempFolder.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

// The values every started run reports. `cid` repeats the renderer's id given to `start`, and
// `if_live` is a real bool, so the tests can see that Sensors keeps it as true while GA gets the
// text "1".
analytics::Properties commonProperties(const std::string& cid) {
    return {{"dcc_version", std::string("archicad_28")},
            {"platform_type", std::string("synclive")},
            {"sync_version", std::string("1.0.0.0005")},
            {"if_live", true},
            {"cid", cid},
            {"env", std::string("CN")}};
}

// Each test gets its own folder, recording services and environment, so the first-visit markers of
// one test can't change what another one sends. The requests pile up in `services` for the whole
// test, so a test with several runs must skip the earlier ones by count.
class AnalyticsRun : public ::testing::Test {
protected:
    // The initialisers build on each other: the services and both data folders need `folder`, and
    // VEXAC_SERVICES needs the file that `services` names. The variables are set before a test
    // makes its first analytics call.
    AnalyticsRun()
        : folder("analytics"), services(folder.path() / "services", sim::UpdateAnswer{}),
          roaming("XDG_CONFIG_HOME", (folder.path() / "config").string()),
          local("XDG_DATA_HOME", (folder.path() / "data").string()),
          servicesFile("VEXAC_SERVICES", services.servicesFile().string()) {}
    // The body runs before the members are destroyed, so a run that is still open ends while the
    // services, the environment and the folder exist. After a finished run this is one more
    // `shutdown` outside a run, which only returns 1.
    ~AnalyticsRun() override { analytics::shutdown(); }

    // `from` is a request count taken earlier. It is clamped to the size, so 5 with only 3
    // requests recorded erases 3 and gives an empty list instead of running past the end.
    std::vector<json> requestsFrom(std::size_t from) {
        std::vector<json> requests = services.requests();
        requests.erase(requests.begin(),
                       requests.begin() + static_cast<std::ptrdiff_t>(std::min(from, requests.size())));
        return requests;
    }

    // One run of the add-on's reporting as Initialize and FreeData drive it.
    // `mode` is the product code init and start are given, which is also the channel mode.
    void run(const std::string& rendererCid, const std::function<void()>& events = {}, int mode = 1) {
        analytics::init(mode, u"Archicad");
        // Sent between `init` and `start`, so the launch event still carries the add-on's own
        // client id and not the renderer's.
        analytics::track_ga(
            "P_ac_launch", {{"dcc_version", "28"}, {"dcc_language", "English"}, {"p_version", "1.0.0.0005"}});
        analytics::start(mode, rendererCid, commonProperties(rendererCid));
        if (events) {
            events();
        }
        // Requests are sent by a background thread, so the run has to be shut down before a test
        // reads what the services recorded.
        analytics::shutdown();
    }

    // The GA events received, in order, as {client_id, name, params}; from the `from`-th request on.
    std::vector<json> gaEvents(std::size_t from = 0) {
        std::vector<json> events;
        for (const json& request : requestsFrom(from)) {
            if (request["path"] == "/mp/collect") {
                const json body = json::parse(request["body"].get<std::string>());
                // The client id stands once per request body while the body holds an array of
                // events, so it is copied to each event to let tests check them one by one.
                for (const json& event : body["events"]) {
                    events.push_back({{"client_id", body["client_id"]},
                                      {"name", event["name"]},
                                      {"params", event["params"]}});
                }
            }
        }
        return events;
    }
    std::vector<std::string> gaNames(std::size_t from = 0) {
        std::vector<std::string> names;
        for (const json& event : gaEvents(from)) {
            names.push_back(event["name"]);
        }
        return names;
    }
    // The records of the receiver's project: "default" for products 1 and 2, "production" past them.
    std::vector<json> sensorsRecords(const std::string& project = "default", std::size_t from = 0) {
        std::vector<json> records;
        for (const json& request : requestsFrom(from)) {
            // The whole target is compared, query included, so records sent to another project are
            // left out and not mixed in.
            if (request["target"] == "/sa?project=" + project) {
                // A request body is itself an array of records; they are flattened so that indexes
                // count records, not requests.
                for (const json& record : json::parse(request["body"].get<std::string>())) {
                    records.push_back(record);
                }
            }
        }
        return records;
    }

    // The order of declaration matters: members are built from top to bottom and destroyed in
    // reverse, so the variables are released first, then the services stop, and the folder they
    // write to goes last.
    test_support::TempFolder folder;
    sim::FakeServices services;
    shelltest::ScopedEnv roaming, local, servicesFile;
};

TEST_F(AnalyticsRun, FirstRunSendsTheFirstVisitsOnceAndKeysByTheRenderersIdFromStart) {
    run("RCID0123", [] { analytics::track_ga("P_ac_settings"); });
    const std::vector<json> events = gaEvents();
    // The order follows the run: two first-visit pairs from `init`, then the launch event, then
    // the pair for the host version once `start` has supplied it, and the settings event last.
    EXPECT_EQ(gaNames(), (std::vector<std::string>{
                             "first_any_except_launch", "first_visit", "first_any_except_launch",
                             "first_visit_Archicad", "P_ac_launch", "first_any_except_launch",
                             "first_visit_archicad_28", "P_ac_any_except_launch", "P_ac_settings"}));
    const std::string ownId = analytics::client_id();
    // Stops the test here on a wrong count, since the loops below and the offset of 9 further down
    // rely on exactly nine events.
    ASSERT_EQ(events.size(), 9u);
    // Events 0 to 4 were queued before `start` and keep the add-on's own id; 5 to 8 came after it
    // and carry the renderer's id.
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(events[i]["client_id"], ownId) << i;
    }
    for (std::size_t i = 5; i < events.size(); ++i) {
        EXPECT_EQ(events[i]["client_id"], "RCID0123") << i;
    }
    // Each GA request goes to the product's credentials.
    for (const json& request : services.requests()) {
        if (request["path"] == "/mp/collect") {
            EXPECT_EQ(request["target"],
                      "/mp/collect?measurement_id=G-TEST000001&api_secret=test-secret-product-01");
            EXPECT_EQ(request["headers"]["content-type"], "application/json");
        }
    }

    // The second run of the same user sends no first visit.
    const std::size_t before = services.requests().size();
    run("RCID0123");
    std::vector<std::string> secondRun;
    const std::vector<std::string> all = gaNames();
    // `gaNames()` returns the events of both runs, so the nine of the first run are skipped and
    // only the second run's names remain.
    secondRun.assign(all.begin() + static_cast<std::ptrdiff_t>(9), all.end());
    EXPECT_GT(services.requests().size(), before);
    EXPECT_EQ(secondRun, std::vector<std::string>{"P_ac_launch"});
}

TEST_F(AnalyticsRun, TypedEventsReachBothChannels) {
    run("RCID0123", [] {
        analytics::track("S_start", {{"duration", std::string("1234")},
                                     {"vexa_version", std::string("2.7.0 beta")},
                                     {"operation", std::string("sync")}});
        // The setters send nothing by themselves: three of them and one report give a single
        // S_statistics record, which is why two records are expected below. The mesh number 0 must
        // arrive as 0 and not be left out.
        analytics::statistics_set_mesh_number(0);
        analytics::statistics_set_map_formats({"png"});
        analytics::statistics_set_lights(2, {"Point_light", "Sun_light"});
        analytics::statistics_report();
    });
    const std::vector<json> records = sensorsRecords();
    ASSERT_EQ(records.size(), 2u);
    const json& start = records[0];
    EXPECT_EQ(start["event"], "S_start");
    EXPECT_EQ(start["distinct_id"], "RCID0123");
    EXPECT_EQ(start["identities"], (json{{"identity_render_cid", "RCID0123"}}));
    const json& p = start["properties"];
    EXPECT_EQ(p["if_live"], true);
    EXPECT_EQ(p["cid"], "RCID0123");
    EXPECT_EQ(p["dcc_version"], "archicad_28");
    EXPECT_EQ(p["platform_type"], "synclive");
    EXPECT_EQ(p["sync_version"], "1.0.0.0005");
    EXPECT_EQ(p["env"], "CN");
    EXPECT_EQ(p["vexa_version"], "2.7.0 beta"); // no "_" on this channel
    EXPECT_EQ(p["duration"], "1234");
    const json& statistics = records[1]["properties"];
    EXPECT_EQ(records[1]["event"], "S_statistics");
    EXPECT_EQ(statistics["mesh_number"], 0);
    EXPECT_EQ(statistics["map_format"], json::array({"png"}));
    EXPECT_EQ(statistics["light_number"], 2);
    EXPECT_EQ(statistics["dcclight_type"], json::array({"Point_light", "Sun_light"}));

    // The GA mirror: texts, spaces turned into "_", the common properties as user properties.
    json gaStart, gaStatistics;
    // First-visit and launch events arrive among these, so the two are picked by name. One that
    // never arrived stays null and fails the comparison below.
    for (const json& event : gaEvents()) {
        if (event["name"] == "S_start") {
            gaStart = event["params"];
        } else if (event["name"] == "S_statistics") {
            gaStatistics = event["params"];
        }
    }
    // The whole object is compared, so an extra or missing parameter fails too.
    // `engagement_time_msec` is the one value that stays a number; the others are texts.
    EXPECT_EQ(gaStart, (json{{"duration", "1234"},
                             {"vexa_version", "2.7.0_beta"},
                             {"operation", "sync"},
                             {"engagement_time_msec", 1},
                             {"dcc_version", "archicad_28"},
                             {"platform_type", "synclive"},
                             {"sync_version", "1.0.0.0005"},
                             {"if_live", "1"},
                             {"cid", "RCID0123"},
                             {"env", "CN"}}));
    // GA gets a list as one string holding its JSON text, where Sensors gets a real array.
    EXPECT_EQ(gaStatistics["map_format"], R"(["png"])");
    EXPECT_EQ(gaStatistics["mesh_number"], "0");
    EXPECT_EQ(gaStatistics["light_number"], "2");
}

TEST_F(AnalyticsRun, AnEmptyRendererIdKeepsTheAddOnsOwnIdAndSilencesSensors) {
    run("", [] { analytics::track("S_sync_once", {{"operation", std::string()}}); });
    EXPECT_TRUE(sensorsRecords().empty());
    // The id check in the loop would also pass with no events at all, so this flag proves that the
    // typed event did reach GA.
    bool sawSyncOnce = false;
    for (const json& event : gaEvents()) {
        EXPECT_EQ(event["client_id"], analytics::client_id());
        sawSyncOnce = sawSyncOnce || event["name"] == "S_sync_once";
    }
    EXPECT_TRUE(sawSyncOnce);
}

// With both channels set up, the channel mode decides where a typed event goes: mode 3 (Sensors only)
// sends it to the Sensors receiver and no GA request for it, mode 4 (GA only) sends it to GA and
// starts no Sensors channel.
TEST_F(AnalyticsRun, TheChannelModeChoosesTheChannelsOfATypedEvent) {
    const struct {
        int mode;
        bool toSensors;
        bool toGa;
    } cases[] = {{3, true, false}, {4, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // Both cases share one service, so the count before the run separates the requests of mode
        // 4 from those of mode 3.
        const std::size_t from = services.requests().size();
        run(
            "RCID0123",
            [] {
                analytics::track("S_sync_once", {{"operation", std::string()}});
            },
            c.mode);

        std::vector<std::string> sensorsEvents;
        for (const json& record : sensorsRecords("production", from)) {
            sensorsEvents.push_back(record["event"]);
        }
        // Products 3 and 4 report to "production", so nothing may turn up in the project of
        // products 1 and 2.
        EXPECT_TRUE(sensorsRecords("default", from).empty());
        EXPECT_EQ(sensorsEvents,
                  c.toSensors ? std::vector<std::string>{"S_sync_once"} : std::vector<std::string>{});
        const std::vector<std::string> names = gaNames(from);
        // Counted and not compared as a whole list, because first-visit events may stand among the
        // names.
        EXPECT_EQ(std::count(names.begin(), names.end(), "S_sync_once"), c.toGa ? 1 : 0);
        // The GA channel itself is set up in both modes: the launch event, sent on GA alone, arrives.
        EXPECT_EQ(std::count(names.begin(), names.end(), "P_ac_launch"), 1);
        for (const json& request : requestsFrom(from)) {
            if (request["path"] == "/mp/collect") {
                // The measurement id ends in the product code, so mode 3 must show G-TEST000003 in
                // the target and mode 4 G-TEST000004.
                EXPECT_NE(request["target"].get<std::string>().find("measurement_id=G-TEST00000" +
                                                                    std::to_string(c.mode)),
                          std::string::npos)
                    << request["target"];
            }
        }
    }
}

TEST_F(AnalyticsRun, CallsOutsideARunDoNothing) {
    EXPECT_EQ(analytics::track_ga("P_ac_settings"), 1);
    EXPECT_EQ(analytics::track("S_sync_once", {{"operation", std::string()}}), 1);
    // Without a preceding `init`, `start` returns 0 but opens no run: the `shutdown` after it
    // still returns 1, as outside a run.
    EXPECT_EQ(analytics::start(1, "RCID", commonProperties("RCID")), 0);
    EXPECT_EQ(analytics::shutdown(), 1);
    // A complete run in between shows that the state after `shutdown` is the same as before the
    // first `init`: calls are refused and the request count stays put.
    run("RCID");
    const std::size_t afterRun = services.requests().size();
    EXPECT_EQ(analytics::track_ga("P_ac_settings"), 1);
    analytics::track("S_sync_once", {{"operation", std::string("\xff\xfe")}});
    EXPECT_EQ(services.requests().size(), afterRun);
    // An empty name gives 4 even outside a run, where a named event gives 1, so the result for the
    // name takes precedence.
    EXPECT_EQ(analytics::track_ga(""), 4);
}

TEST_F(AnalyticsRun, InvalidUtf8FromTheRendererIsReplaced) {
    // Two kinds of bad input: \xff can't occur in UTF-8 at all, and \xc3 opens a two-byte
    // character whose second byte is missing. Each becomes one U+FFFD, the bytes EF BF BD, and the
    // text before it is kept.
    run("RCID\xff", [] { analytics::track("S_launch", {{"vexa_version", std::string("2.7\xc3")}}); });
    bool found = false;
    for (const json& record : sensorsRecords()) {
        if (record["event"] == "S_launch") {
            found = true;
            EXPECT_EQ(record["properties"]["vexa_version"], "2.7\xEF\xBF\xBD");
            EXPECT_EQ(record["distinct_id"], "RCID\xEF\xBF\xBD");
        }
    }
    // Guards against the loop passing without having seen the event, for example if a record with
    // bad text were dropped whole.
    EXPECT_TRUE(found);
}

TEST_F(AnalyticsRun, StartWithoutHostVersionSkipsTheGaPart) {
    analytics::init(1, u"Archicad");
    // The properties hold no `dcc_version`, which `start` reports as 5; no first visit for a host
    // version may then be sent.
    EXPECT_EQ(analytics::start(1, "RCID", {{"env", std::string("CN")}}), 5);
    analytics::shutdown();
    for (const std::string& name : gaNames()) {
        EXPECT_EQ(name.find("archicad_28"), std::string::npos);
    }
}

} // namespace
