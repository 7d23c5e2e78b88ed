// Passes never overlap: a command or a project event that the host delivers while a pass runs (from the
// progress window's event loop) waits until the pass has ended, and the pass goes on whole. An export
// holds the same guard: what arrives while it writes the package waits for its end.

#include "live_link_support.hpp"
#include "support/TempFolder.hpp"

#include "HostCalls.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using live_test::LiveLinkTest;
using live_test::pass;
using live_test::passCount;

// Searches the whole journal, not one pass, so an entry can be judged by a call only if no earlier
// step of the scenario makes that call.
bool journalHas(const std::string& call) {
    return !mesh_test::callsNamed(live_test::LiveLinkTest::journal(), call).empty();
}

// One way into the add-on, run by both the pass test and the export test. Each calls `done` twice:
// inside the running operation, where it must be false, and after the host has been pumped, where
// it must be true. A predicate therefore has to hold in both scenarios and must not be true
// already before delivery.
struct EntryCase {
    const char* what;
    // Called from the progress window's phase callback, so it runs nested inside the pass or
    // export under test.
    std::function<void(sim::Host&)> deliver;
    // Whether the entry has taken effect; `mark` is the transcript's size when it was delivered.
    std::function<bool(sim::Host&, std::size_t mark)> done;
};

const std::vector<EntryCase>& entryCases() {
    // Built once and shared by both tests. The lambdas capture nothing and get the host as an
    // argument, because each round starts a new one. The expected states follow from the common
    // setup: Start has run, so stopping unchecks its item; Live Sync was switched to manual, so a
    // second command checks it again; two passes have run, so a further Sync Once makes 3.
    static const std::vector<EntryCase> cases = {
        {"Stop", [](sim::Host& host) { host.runMenuCommand("Start Vexa Render"); },
         [](sim::Host& host, std::size_t) { return !host.menuItem("Start Vexa Render").checked(); }},
        {"Live Sync", [](sim::Host& host) { host.runMenuCommand("Live Sync"); },
         [](sim::Host& host, std::size_t) { return host.menuItem("Live Sync").checked(); }},
        {"Sync Once", [](sim::Host& host) { host.runMenuCommand("Sync Once"); },
         [](sim::Host&, std::size_t) { return passCount(live_test::LiveLinkTest::journal()) == 3; }},
        {"Sync View", [](sim::Host& host) { host.runMenuCommand("Sync View"); },
         [](sim::Host& host, std::size_t) { return !host.menuItem("Sync View").checked(); }},
        {"Sync Camera", [](sim::Host& host) { host.runMenuCommand("Sync Camera"); },
         [](sim::Host&, std::size_t) { return journalHas("SendScenes"); }},
        {"Sync Light", [](sim::Host& host) { host.runMenuCommand("Sync Light"); },
         [](sim::Host&, std::size_t) { return journalHas("SendLightsDataXml"); }},
        {"Export", [](sim::Host& host) { host.runMenuCommand("Export"); },
         [](sim::Host& host, std::size_t mark) {
             return host.transcript().contains(sim::LineKind::Dialog, "save-file chooser", mark);
         }},
        {"project close", [](sim::Host& host) { host.closeProject(); },
         [](sim::Host& host, std::size_t) { return !host.menuItem("Start Vexa Render").checked(); }},
        {"window change", [](sim::Host& host) { host.switchWindow(APIWind_FloorPlanID); },
         [](sim::Host& host, std::size_t mark) {
             // The transcript also keeps the lines of earlier steps, so the search begins at
             // `mark`.
             return host.transcript().contains(sim::LineKind::Menu, "\"Sync Once\" disabled", mark);
         }},
        {"FreeData", [](sim::Host&) { FreeData(); },
         [](sim::Host&, std::size_t) {
             // Session 1 is the live link's, created by Start. An export's session comes later and
             // ends with the export, so it does not count here.
             return live_test::LiveLinkTest::createdSession(1)["destroyed"].get<bool>();
         }},
    };
    return cases;
}

// The renderer calls a pass makes between its connection and its end.
const std::set<std::string> kPassCalls = {"VexaProcessedSyncConnect", "AddMaterial", "MaxBeginNode",
                                          "MaxAddTriangles",          "VexaEndNode", "MaxDeleteNode",
                                          "VexaSendProcessed",        "ConfigError"};

TEST_F(LiveLinkTest, AnEntryDeliveredDuringAPassWaitsForItsEnd) {
    for (const EntryCase& entry : entryCases()) {
        SCOPED_TRACE(entry.what);
        // Every round has to count from the beginning: "Sync Once" expects exactly 3 passes and
        // "FreeData" looks at session 1, which records left from an earlier round would upset.
        mesh_test::resetRendererStandin();
        startHost(live_test::generatedModel(6, 2));
        host->runMenuCommand("Start Vexa Render");
        host->runMenuCommand("Live Sync"); // manual mode
        // In manual mode the move waits for Sync Once, so pass 2 has exactly one node to send,
        // that of element 3.
        host->moveElement(live_test::numberedGuid(3), {0.5, 0, 0});

        bool delivered = false;
        // Starts as true so that a callback that never ran cannot look like an entry that waited.
        bool doneDuringPass = true;
        // Registered after Start, so it fires in pass 2 and not in the first one. The pass runs
        // inside runMenuCommand below, so the locals captured by reference are still alive.
        host->progressWindow().whenPhaseStarts("create materials", [&] {
            const std::size_t mark = host->transcript().size();
            entry.deliver(*host);
            delivered = true;
            doneDuringPass = entry.done(*host, mark);
        });
        // Taken before the command, since a waiting entry may take effect either before
        // runMenuCommand returns or only in the pump; the final check must see both.
        const std::size_t mark = host->transcript().size();
        host->runMenuCommand("Sync Once");
        ASSERT_TRUE(delivered);
        EXPECT_FALSE(doneDuringPass) << "took effect while the pass ran";

        // The pass went on whole: the moved element's node, the end of the pass, nothing else between.
        const std::vector<nlohmann::json> second = pass(journal(), 2);
        std::vector<std::string> begins;
        bool ended = false;
        for (const nlohmann::json& record : second) {
            const std::string call = record["call"];
            // What follows the end of the pass may already be the waiting entry's own work, so it
            // is not held against the pass.
            if (ended) {
                break;
            }
            EXPECT_TRUE(kPassCalls.contains(call)) << "inside the pass: " << record.dump();
            if (call == "MaxBeginNode") {
                begins.push_back(record["node"]);
            }
            // Set after the checks, so the closing call is itself checked against kPassCalls.
            ended = call == "VexaSendProcessed";
        }
        EXPECT_TRUE(ended);
        EXPECT_EQ(begins, std::vector<std::string>{live_test::guidText(3)});

        // Gives the host the chance to run what was put off while the pass held the guard.
        host->pump();
        EXPECT_TRUE(entry.done(*host, mark)) << "did not take effect after the pass";
        host.reset();
    }
}

// The nodes a pass began, in order.
std::vector<std::string> begunNodes(const std::vector<nlohmann::json>& records) {
    // Repeats are kept, so a node begun twice in a pass fails a comparison with a list that names
    // it once.
    std::vector<std::string> begins;
    for (const nlohmann::json& record : mesh_test::callsNamed(records, "MaxBeginNode")) {
        begins.push_back(record["node"]);
    }
    return begins;
}

// An edit the host reports while a pass runs is declined there, as every transfer is; live mode
// remembers it, and one more pass follows the running one and sends it.
TEST_F(LiveLinkTest, ALiveEditDuringAPassGetsAPassAfterIt) {
    // In the second case Start makes pass 1, moving element 3 makes pass 2, and the edit of
    // element 5 arriving in it must make pass 3. An empty `sentByPass` means the nodes are not
    // compared.
    const struct {
        const char* what;
        std::function<void(sim::Host&)> beforePass;
        std::function<void(sim::Host&)> pass; // the pass the edit arrives in
        std::size_t passes;                   // passes once it has returned
        std::vector<std::string> sentByPass;
    } cases[] = {
        {"the first pass after Start",
         [](sim::Host&) {},
         [](sim::Host& host) { host.runMenuCommand("Start Vexa Render"); },
         1,
         {}},
        {"a live pass",
         [](sim::Host& host) { host.runMenuCommand("Start Vexa Render"); },
         [](sim::Host& host) {
             host.moveElement(live_test::numberedGuid(3), {0.5, 0, 0});
         },
         2,
         {live_test::guidText(3)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        mesh_test::resetRendererStandin();
        startHost(live_test::generatedModel(6, 2));
        c.beforePass(*host);
        bool edited = false;
        // Set up after `beforePass`, so in the second case the edit falls into the live pass and
        // not into Start's.
        host->progressWindow().whenPhaseStarts("Exporting Mesh...", [&] {
            host->moveElement(live_test::numberedGuid(5), {0, 1, 0});
            edited = true;
        });
        c.pass(*host);
        ASSERT_TRUE(edited);
        ASSERT_EQ(passCount(journal()), c.passes) << "a pass ran inside the pass";
        if (!c.sentByPass.empty()) {
            EXPECT_EQ(begunNodes(pass(journal(), c.passes)), c.sentByPass);
        }

        host->pump();
        ASSERT_EQ(passCount(journal()), c.passes + 1) << "the edit got no pass after the running one";
        // Only element 5 may appear: the edit is neither lost nor does the follow-up pass send
        // element 3 again.
        EXPECT_EQ(begunNodes(pass(journal(), c.passes + 1)),
                  std::vector<std::string>{live_test::guidText(5)});
        host->pump(); // one pass follows, not more
        EXPECT_EQ(passCount(journal()), c.passes + 1);
        host.reset();
    }
}

// The export's session calls, from its ExportStart to its DestroySession; every record in between must
// be one of them: no pass, no camera or light transfer, no status query inside the export.
void expectExportWhole(const std::vector<nlohmann::json>& records) {
    // Records before the first ExportStart belong to the live link and are skipped.
    const auto start = std::find_if(records.begin(), records.end(), [](const nlohmann::json& record) {
        return record["call"] == "ExportStart";
    });
    // A fatal failure leaves only this helper; the calling test goes on.
    ASSERT_NE(start, records.end()) << "no export";
    const nlohmann::json session = (*start)["session"];
    bool ended = false;
    for (auto record = start; record != records.end() && !ended; ++record) {
        // A record without a session compares as null, so it fails here just as one of another
        // session does.
        EXPECT_EQ(record->value("session", nlohmann::json()), session)
            << "inside the export: " << record->dump();
        ended = (*record)["call"] == "DestroySession";
    }
    EXPECT_TRUE(ended) << "the export's session was not released";
}

TEST_F(LiveLinkTest, AnEntryDeliveredDuringAnExportWaitsForItsEnd) {
    const test_support::TempFolder out("export-out");
    for (const EntryCase& entry : entryCases()) {
        SCOPED_TRACE(entry.what);
        mesh_test::resetRendererStandin();
        startHost(live_test::generatedModel(6, 2));
        host->runMenuCommand("Start Vexa Render");
        host->runMenuCommand("Live Sync"); // manual mode
        host->moveElement(live_test::numberedGuid(3), {0.5, 0, 0});
        // Sends the move before the export, which brings the count to 2, so a delivered Sync Once
        // again shows as pass 3.
        host->runMenuCommand("Sync Once");
        ASSERT_EQ(passCount(journal()), 2u);

        bool delivered = false;
        bool doneDuringExport = true;
        host->progressWindow().whenPhaseStarts("Exporting Materials...", [&] {
            const std::size_t mark = host->transcript().size();
            entry.deliver(*host);
            delivered = true;
            doneDuringExport = entry.done(*host, mark);
        });
        sim::Answer file;
        file.kind = sim::Answer::Kind::File;
        file.text = (out.path() / "house.vxa").string();
        // Queued before the command, because the file chooser opens while runMenuCommand is still
        // running.
        host->answer(file);
        const std::size_t mark = host->transcript().size();
        EXPECT_EQ(host->runMenuCommand("Export"), NoError);
        ASSERT_TRUE(delivered);
        EXPECT_FALSE(doneDuringExport) << "took effect while the export ran";
        expectExportWhole(journal());
        // An entry let in too early could close the progress window that the export still reports
        // to.
        EXPECT_FALSE(host->transcript().contains(sim::LineKind::Progress, "no window open", mark));

        host->pump();
        EXPECT_TRUE(entry.done(*host, mark)) << "did not take effect after the export";
        host.reset();
    }
}

// Live Sync is not switched to manual here, so the move would normally start a pass by itself.
// During the export it must only be remembered: the count stays 1 until the pump, then pass 2
// sends element 2 alone.
TEST_F(LiveLinkTest, ALiveEditDuringAnExportIsTransferredAfterIt) {
    const test_support::TempFolder out("export-out");
    startHost(live_test::generatedModel(6, 2));
    host->runMenuCommand("Start Vexa Render");
    host->progressWindow().whenPhaseStarts("Exporting Materials...", [&] {
        host->moveElement(live_test::numberedGuid(2), {0, 1, 0});
    });
    sim::Answer file;
    file.kind = sim::Answer::Kind::File;
    file.text = (out.path() / "house.vxa").string();
    host->answer(file);
    EXPECT_EQ(host->runMenuCommand("Export"), NoError);
    EXPECT_EQ(passCount(journal()), 1u);
    expectExportWhole(journal());

    host->pump();
    ASSERT_EQ(passCount(journal()), 2u);
    std::vector<std::string> begins;
    for (const nlohmann::json& record : mesh_test::callsNamed(pass(journal(), 2), "MaxBeginNode")) {
        begins.push_back(record["node"]);
    }
    EXPECT_EQ(begins, std::vector<std::string>{live_test::guidText(2)});
}

} // namespace
