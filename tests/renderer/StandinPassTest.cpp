// Passes and faults: the stand-in follows each pass from its connect to its end and journals, as faults,
// the calls the real renderer would not take well (content on a session that is not connected, a
// connect on a connected session, passes that overlap).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "StandinFixture.hpp"

namespace {

using renderer::RendererLibrary;
using renderer::Session;
using renderer_test::StandinTest;
using renderer_test::Triangles;

using StandinPassTest = StandinTest;

// Builds one finished node holding a single list of two triangles, without normals or uvs. It
// makes three library calls, so on a session that takes no content it leaves three faults: for
// MaxBeginNode, MaxAddTriangles and VexaEndNode. Tests that count calls or faults rely on exactly
// these three.
void buildNode(const RendererLibrary& lib, Session s, const char16_t* name) {
    const Triangles triangles(2, 0, 0, 0);
    lib.MaxBeginNode(s, name, renderer_test::kIdentity, true);
    lib.MaxAddTriangles(s, u"Brick", triangles.count, triangles.positions.data(), nullptr, nullptr, 0);
    lib.VexaEndNode(s);
}

nlohmann::json faults() {
    return nlohmann::json::parse(vexa_standin::faultsJson());
}
// Gives one entry per connect in the order the connects came, refused connects included. Like
// faults(), the result is a snapshot.
nlohmann::json passes() {
    return nlohmann::json::parse(vexa_standin::passesJson());
}

TEST_F(StandinPassTest, FaultsAreJournaledRightAfterTheCallTheyAreAbout) {
    using Fault = std::pair<std::string, std::string>; // kind, call
    struct Case {
        const char* name;
        const char* config; // keys over the defaults
        // Makes all the library calls of the case, including creating its sessions. The checks
        // after it look only at the journal and the fault list, so a play function asserts nothing
        // itself.
        std::function<void(const RendererLibrary&)> play;
        // Order and repeats count: a call that faults twice needs two entries, and an empty list
        // means the case must run without a fault.
        std::vector<Fault> expected;
    };
    // Declared before the cases because one of the stored functions captures it by reference and
    // runs later, in the loop below.
    const float pose[9] = {0, 0, 0, 1, 0, 0, 0, 0, 1};
    const std::vector<Case> cases = {
        {"content on a session never connected",
         "{}",
         [](const RendererLibrary& lib) {
             // Creating a session does not connect it, so each call after this one faults: one for
             // the material, three from buildNode, two for the empty node n2, one for the delete
             // and one for VexaSendProcessed, eight in all.
             const Session s = lib.CreateSession();
             lib.AddMaterial(s, u"Brick", u"<Material/>");
             buildNode(lib, s, u"n1");
             lib.VexaBeginNode(s, u"n2", renderer_test::kIdentity, u"id-2", true);
             lib.VexaEndNode(s);
             lib.MaxDeleteNode(s, u"n1");
             lib.VexaSendProcessed(s);
         },
         {{"notConnected", "AddMaterial"},
          {"notConnected", "MaxBeginNode"},
          {"notConnected", "MaxAddTriangles"},
          {"notConnected", "VexaEndNode"},
          {"notConnected", "VexaBeginNode"},
          {"notConnected", "VexaEndNode"},
          {"notConnected", "MaxDeleteNode"},
          {"notConnected", "VexaSendProcessed"}}},
        {"a pass as the renderer expects it",
         "{}",
         [](const RendererLibrary& lib) {
             const Session s = lib.CreateSession();
             lib.VexaProcessedSyncConnect(s);
             lib.AddMaterial(s, u"Brick", u"<Material/>");
             buildNode(lib, s, u"n1");
             // Node n0 was not sent in this pass; deleting it is still ordinary content and raises
             // no fault.
             lib.MaxDeleteNode(s, u"n0");
             lib.VexaSendProcessed(s);
             lib.DisConnect(s);
         },
         {}},
        {"content after DisConnect and after DestroySession",
         "{}",
         [](const RendererLibrary& lib) {
             const Session s = lib.CreateSession();
             lib.VexaProcessedSyncConnect(s);
             lib.VexaSendProcessed(s);
             lib.DisConnect(s);
             // The session still exists here but is disconnected; after DestroySession below it is
             // gone altogether. Both states give the same fault kind, and DestroySession itself
             // gives none.
             lib.AddMaterial(s, u"Late", u"<Material/>");
             lib.DestroySession(s);
             lib.MaxDeleteNode(s, u"n1");
         },
         {{"notConnected", "AddMaterial"}, {"notConnected", "MaxDeleteNode"}}},
        // A thread adds to its own open node without the state lock; whatever happens to the session
        // meanwhile still decides whether the next list is content the renderer takes.
        {"the session changes while a node is open",
         R"({"connectStatus": [0, 8, 0]})",
         [](const RendererLibrary& lib) {
             // This case needs single calls on a node that stays open across connects, which
             // buildNode cannot give because it ends its node at once.
             const Triangles triangles(1, 0, 0, 0);
             const auto add = [&](Session s) {
                 lib.MaxAddTriangles(s, u"Brick", triangles.count, triangles.positions.data(), nullptr,
                                     nullptr, 0);
             };
             // The three answers in connectStatus go to the three connects in turn: 0, then 8,
             // then 0. Six calls below land while the session neither is connected nor exports,
             // and they make the six expected entries. Each connect comes after the previous
             // connection has ended, so none of them is reported as alreadyConnected.
             const Session s = lib.CreateSession();
             lib.VexaProcessedSyncConnect(s); // 0
             lib.MaxBeginNode(s, u"disconnected", renderer_test::kIdentity, true);
             add(s);
             lib.DisConnect(s);
             add(s);                          // fault
             lib.VexaProcessedSyncConnect(s); // 8: updating until VexaSendProcessed
             add(s);
             lib.VexaSendProcessed(s);
             add(s);                                                                    // fault
             lib.VexaEndNode(s);                                                        // fault
             lib.MaxBeginNode(s, u"not yet connected", renderer_test::kIdentity, true); // fault
             lib.VexaProcessedSyncConnect(s);                                           // 0
             add(s);
             lib.VexaEndNode(s);
             lib.DisConnect(s);
             lib.ExportStart(s);
             lib.MaxBeginNode(s, u"exported", renderer_test::kIdentity, true);
             add(s);
             lib.ExportEnd(s);
             add(s); // fault
             lib.ExportStart(s);
             add(s);
             lib.DestroySession(s);
             add(s); // fault: the node went with its session
         },
         {{"notConnected", "MaxAddTriangles"},
          {"notConnected", "MaxAddTriangles"},
          {"notConnected", "VexaEndNode"},
          {"notConnected", "MaxBeginNode"},
          {"notConnected", "MaxAddTriangles"},
          {"notConnected", "MaxAddTriangles"}}},
        {"export mode takes content without a connect",
         "{}",
         [](const RendererLibrary& lib) {
             const Session s = lib.CreateSession();
             // ExportStart alone opens the session for content and ExportEnd closes it again, so
             // of the two materials only the one named After is a fault.
             lib.ExportStart(s);
             lib.AddMaterial(s, u"Brick", u"<Material/>");
             buildNode(lib, s, u"n1");
             lib.ExportEnd(s);
             lib.AddMaterial(s, u"After", u"<Material/>");
         },
         {{"notConnected", "AddMaterial"}}},
        {"an updating connect (8) holds until VexaSendProcessed",
         R"({"connectStatus": 8})",
         [](const RendererLibrary& lib) {
             // A single number in connectStatus, instead of a list, is the answer to the connect.
             // With 8 the VexaSendProcessed below also ends the connection, so the next material
             // is a fault without any DisConnect in between.
             const Session s = lib.CreateSession();
             lib.VexaProcessedSyncConnect(s);
             lib.AddMaterial(s, u"Brick", u"<Material/>");
             lib.VexaSendProcessed(s);
             lib.AddMaterial(s, u"After", u"<Material/>");
         },
         {{"notConnected", "AddMaterial"}}},
        {"camera, scene, light and settings calls are not content",
         "{}",
         [&pose](const RendererLibrary& lib) {
             // The session stays unconnected on purpose: if one of the calls below were treated as
             // content, it would show up as a notConnected fault.
             const Session s = lib.CreateSession();
             lib.VexaSetSceneSettings(s, 100.0f, 3, 0);
             lib.SetModelFilePath(s, u"/p/a.pln");
             lib.SendCameraTransformFov(s, pose, 50.0f);
             lib.AddScene(s, u"1", u"View", pose, 50.0f);
             lib.SendScenes(s, u"/p/a.pln");
             lib.SendLightsDataXml(s, u"/p/a.pln", u"<Lights/>");
         },
         {}},
        {"a connect on a connected session",
         "{}",
         [](const RendererLibrary& lib) {
             const Session s = lib.CreateSession();
             // Two separate rules meet here. VexaSendProcessed finishes the pass, so the second
             // connect overlaps nothing, but it does not disconnect, so that connect is still
             // reported as alreadyConnected.
             lib.VexaProcessedSyncConnect(s);
             lib.VexaSendProcessed(s); // the pass is over, the session still connected
             lib.VexaProcessedSyncConnect(s);
         },
         {{"alreadyConnected", "VexaProcessedSyncConnect"}}},
        {"a second connect while the first pass runs",
         "{}",
         [](const RendererLibrary& lib) {
             const Session s = lib.CreateSession();
             lib.VexaProcessedSyncConnect(s);
             // Without a VexaSendProcessed in between, this one call breaks both rules and gives
             // two faults, alreadyConnected first.
             lib.VexaProcessedSyncConnect(s);
         },
         {{"alreadyConnected", "VexaProcessedSyncConnect"},
          {"overlappingPasses", "VexaProcessedSyncConnect"}}},
        {"two sessions' passes overlap",
         "{}",
         [](const RendererLibrary& lib) {
             const Session a = lib.CreateSession();
             const Session b = lib.CreateSession();
             lib.VexaProcessedSyncConnect(a);
             // Session b was not connected before, so only the overlap is reported. The overlap
             // check spans all sessions, and the fault goes to the later connect.
             lib.VexaProcessedSyncConnect(b);
         },
         {{"overlappingPasses", "VexaProcessedSyncConnect"}}},
        {"passes in turn",
         "{}",
         [](const RendererLibrary& lib) {
             // Each round uses a new session and finishes its pass before the next connect, so
             // neither rule about connects is broken.
             for (int i = 0; i < 2; ++i) {
                 const Session s = lib.CreateSession();
                 lib.VexaProcessedSyncConnect(s);
                 lib.VexaSendProcessed(s);
                 lib.DisConnect(s);
             }
         },
         {}},
        {"a refused connect ends its pass at once",
         R"({"connectStatus": [6, 0]})",
         [](const RendererLibrary& lib) {
             // Answers are handed out in the order of the connects, whatever the session: a gets 6
             // and b gets 0. The refusal leaves no running pass for b to overlap and leaves a
             // unconnected, so only the material sent to a is a fault.
             const Session a = lib.CreateSession();
             lib.VexaProcessedSyncConnect(a);
             const Session b = lib.CreateSession();
             lib.VexaProcessedSyncConnect(b);
             lib.AddMaterial(a, u"Brick", u"<Material/>");
         },
         {{"notConnected", "AddMaterial"}}},
        {"a refused connect still overlaps a running pass",
         R"({"connectStatus": [0, 6]})",
         [](const RendererLibrary& lib) {
             // The overlap depends on a pass already running when the connect is made, not on the
             // answer: the second connect is refused with 6 and is still reported.
             lib.VexaProcessedSyncConnect(lib.CreateSession());
             lib.VexaProcessedSyncConnect(lib.CreateSession());
         },
         {{"overlappingPasses", "VexaProcessedSyncConnect"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vexa_standin::reset();
        // A configuration that is not accepted ends the whole test here, not just this case, since
        // the case would otherwise run with the wrong answers.
        ASSERT_TRUE(vexa_standin::setConfigJson(c.config));
        c.play(lib());

        const auto records = journal();
        std::vector<Fault> seen;
        for (std::size_t i = 0; i < records.size(); ++i) {
            if (records[i].at("call") != "Fault") {
                continue;
            }
            const auto& fault = records[i];
            seen.emplace_back(fault.at("fault"), fault.at("about"));
            EXPECT_FALSE(fault.at("detail").get<std::string>().empty());
            EXPECT_TRUE(fault.contains("thread"));
            // Loud and close to its cause: the call it is about comes just before (or a fault about it).
            std::size_t cause = i;
            // Steps back over faults that stand directly before this one, because one call can
            // cause several. For a connect followed by two faults, the second fault steps back
            // once to the first, and the record before that is the connect.
            while (cause > 0 && records[cause - 1].at("call") == "Fault") {
                --cause;
            }
            // A fault at the very start of the journal would leave cause at 0, and cause - 1 below
            // would wrap around to a huge index.
            ASSERT_GT(cause, 0u);
            EXPECT_EQ(records[cause - 1].at("call"), fault.at("about")) << fault.dump();
        }
        EXPECT_EQ(seen, c.expected);
        std::vector<nlohmann::json> journaled;
        for (const auto& record : records) {
            if (record.at("call") == "Fault") {
                journaled.push_back(record);
            }
        }
        // Whole records are compared, with all their fields. When a case has no faults, the empty
        // vector becomes an empty JSON array, so this also checks that the fault list is an empty
        // array and not null.
        EXPECT_EQ(faults(), nlohmann::json(journaled)) << "the fault list holds the journal's fault records";
    }
}

// Checks the two wordings of a notConnected fault: one for a session that exists but takes no
// content, one for a number that belongs to no session.
TEST_F(StandinPassTest, FaultDetailsNameTheSessionAndWhy) {
    const Session s = lib().CreateSession();
    lib().AddMaterial(s, u"Brick", u"<Material/>");
    lib().AddMaterial(987654, u"Brick", u"<Material/>");
    const auto list = faults();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].at("detail"),
              "AddMaterial on session " + std::to_string(s) + ", which is neither connected nor exporting");
    EXPECT_EQ(list[1].at("detail"), "AddMaterial on session 987654, which the renderer does not hold");
    // The session number of the fault appears in the detail text only. A field of that name would
    // make the record look like a call made on the session.
    EXPECT_FALSE(list[1].contains("session")) << "a fault is not one of the session's own calls";
}

// Makes three connects, answered 0, 6 and 0, which must give three passes: one finished, one
// refused and one still running. The first is compared field by field, including which thread made
// each call.
TEST_F(StandinPassTest, PassesListTheirCallsInOrderWithTheirThreads) {
    ASSERT_TRUE(vexa_standin::setConfigJson(R"({"connectStatus": [0, 6, 0]})"));
    const std::int32_t mainThread = vexa_standin::threadNumber();
    const Session s = lib().CreateSession();
    EXPECT_EQ(lib().VexaProcessedSyncConnect(s), 0);
    lib().AddMaterial(s, u"Brick", u"<Material/>");
    std::int32_t workerThread = 0;
    std::thread worker([&] {
        workerThread = vexa_standin::threadNumber();
        const Triangles triangles(3, 0, 0, 0);
        lib().MaxBeginNode(s, u"wall", renderer_test::kIdentity, true);
        lib().MaxAddTriangles(s, u"Brick", triangles.count, triangles.positions.data(), nullptr, nullptr, 0);
        lib().MaxAddTriangles(s, u"Plaster", triangles.count, triangles.positions.data(), nullptr, nullptr,
                              0);
        lib().VexaEndNode(s);
    });
    // The join makes workerThread readable here and places the worker's node before Door, which
    // gives the call list a fixed order to compare with.
    worker.join();
    lib().VexaBeginNode(s, u"Door", renderer_test::kIdentity, u"door-1", true); // still open at the end
    lib().MaxDeleteNode(s, u"old");
    lib().VexaSendProcessed(s);
    lib().DisConnect(s);
    // The session is disconnected by now and the refusal leaves it so; the connect after it
    // therefore starts a third pass of its own.
    EXPECT_EQ(lib().VexaProcessedSyncConnect(s), 6); // refused
    EXPECT_EQ(lib().VexaProcessedSyncConnect(s), 0); // running, nothing sent yet
    ASSERT_NE(workerThread, mainThread);

    const auto list = passes();
    ASSERT_EQ(list.size(), 3u);
    // The comparison is exact, so a missing or additional field fails it, while the order of an
    // object's fields does not matter. The calls form an array, where order does count. A node is
    // one entry under the call that opened it: its two lists of 3 triangles are summed up as lists
    // 2 and triangles 6, and its end only sets ended. Only VexaBeginNode entries carry an id.
    const nlohmann::json expected = {{"session", s},
                                     {"connect", 0},
                                     {"thread", mainThread},
                                     {"running", false},
                                     {"complete", true},
                                     {"calls",
                                      {{{"call", "AddMaterial"}, {"name", "Brick"}, {"thread", mainThread}},
                                       {{"call", "MaxBeginNode"},
                                        {"node", "wall"},
                                        {"triangles", 6},
                                        {"lists", 2},
                                        {"ended", true},
                                        {"thread", workerThread}},
                                       {{"call", "VexaBeginNode"},
                                        {"node", "Door"},
                                        {"id", "door-1"},
                                        {"triangles", 0},
                                        {"lists", 0},
                                        {"ended", false},
                                        {"thread", mainThread}},
                                       {{"call", "MaxDeleteNode"}, {"node", "old"}, {"thread", mainThread}},
                                       {{"call", "VexaSendProcessed"}, {"thread", mainThread}},
                                       {{"call", "DisConnect"}, {"thread", mainThread}}}}};
    EXPECT_EQ(list[0], expected) << list[0].dump(2);
    EXPECT_EQ(list[1].at("connect"), 6);
    EXPECT_EQ(list[1].at("running"), false);
    EXPECT_EQ(list[1].at("complete"), false);
    EXPECT_TRUE(list[1].at("calls").empty());
    EXPECT_EQ(list[2].at("running"), true);
    EXPECT_EQ(list[2].at("complete"), false);

    // The journal numbers threads the same way.
    for (const auto& record : journal()) {
        // The only VexaEndNode of this test is the worker's, since Door is left open, so every
        // record found here must carry the worker's number.
        if (record.at("call") == "VexaEndNode") {
            EXPECT_EQ(record.at("thread"), workerThread);
        }
    }
}

TEST_F(StandinPassTest, CallsThatFollowEachOtherAcrossThreadsAreListedInThatOrder) {
    // Two threads take turns building nodes, each after the other's node (after the material the main
    // thread sent first), while the pass log is read: every reading lists a prefix of that order.
    const Session s = lib().CreateSession();
    // A failed assertion returns from the test at once, which is possible here because no thread
    // has been started yet.
    ASSERT_EQ(lib().VexaProcessedSyncConnect(s), 0);
    lib().AddMaterial(s, u"Brick", u"<Material/>");
    constexpr int kNodes = 200;
    const auto nodeName = [](int k) { return "r" + std::to_string(k); };
    // The order the pass must list: the material, then r0 to r199. The relay fixes this order, so
    // the expected list can be written before any node is built.
    std::vector<std::string> order = {"AddMaterial"};
    for (int k = 0; k < kNodes; ++k) {
        order.push_back(nodeName(k));
    }
    std::atomic<int> turn{0};
    std::atomic<int> finished{0};
    std::vector<std::thread> relay;
    for (int t = 0; t < 2; ++t) {
        // t is captured by value because the loop changes it while the thread already runs; the
        // rest is shared by reference and outlives the threads, which are joined before the test
        // ends.
        relay.emplace_back([&, t] {
            // Thread 0 takes the even nodes 0 to 198 and thread 1 the odd ones 1 to 199, so the
            // turn passes to the other thread after each node.
            for (int k = t; k < kNodes; k += 2) {
                // The acquire here pairs with the release store below: all calls for node k - 1
                // happen before the first call for node k, although they come from different
                // threads. Without this pairing there would be no order for the pass log to keep.
                while (turn.load(std::memory_order_acquire) != k) {
                    std::this_thread::yield();
                }
                const std::string name = nodeName(k);
                // The names are plain ASCII, so copying them character by character gives valid
                // UTF-16. The temporary string lives until buildNode returns.
                buildNode(lib(), s, std::u16string(name.begin(), name.end()).c_str());
                turn.store(k + 1, std::memory_order_release);
            }
            ++finished;
        });
    }
    // Reduces the pass log to one word per entry: the node's name, or the call's name for entries
    // without a node. A node is listed from the moment it opens, so a reading may end with one
    // that is still being built, and that is accepted.
    const auto listed = [&] {
        std::vector<std::string> calls;
        for (const auto& pass : passes()) {
            if (pass.at("session") == s) {
                for (const auto& call : pass.at("calls")) {
                    calls.push_back(call.contains("node") ? call.at("node") : call.at("call"));
                }
            }
        }
        return calls;
    };
    while (finished.load() < 2) {
        const std::vector<std::string> calls = listed();
        // The size is compared first because std::equal with three iterators reads as many
        // elements from order as calls has, which would run past the end if calls were longer.
        if (calls.size() > order.size() || !std::equal(calls.begin(), calls.end(), order.begin())) {
            ADD_FAILURE() << "not a prefix of the order they were made in: " << nlohmann::json(calls).dump();
            // Leaves the loop instead of returning: the threads must still be joined, as
            // destroying a joinable std::thread ends the program. They do not depend on this loop
            // and finish on their own.
            break;
        }
    }
    for (auto& thread : relay) {
        thread.join();
    }
    lib().VexaSendProcessed(s); // after the join: after every node
    order.push_back("VexaSendProcessed");
    EXPECT_EQ(listed(), order);
}

// Follows one session through five connects, answered 0, 0, 6, 0 and 8, with nodes built before
// and after each change. Nodes n6 and n11 must be missing from all passes, and every other node
// must be in the pass that was current when it opened.
TEST_F(StandinPassTest, NodesOfOneThreadGoToThePassRunningWhenTheyOpen) {
    // After its first node, a thread opens nodes in a slot of its own; the pass they are logged in still
    // follows every connect, DisConnect and refused connect in between.
    ASSERT_TRUE(vexa_standin::setConfigJson(R"({"connectStatus": [0, 0, 6, 0, 8], "journalCalls": false})"));
    const Session s = lib().CreateSession();
    EXPECT_EQ(lib().VexaProcessedSyncConnect(s), 0);
    buildNode(lib(), s, u"n1");
    buildNode(lib(), s, u"n2");
    lib().AddMaterial(s, u"Brick", u"<Material/>");
    buildNode(lib(), s, u"n3");
    // Finishes the pass for the overlap check only. The log goes on taking calls until DisConnect,
    // so pass 1 lists n4 and the DisConnect after its VexaSendProcessed.
    lib().VexaSendProcessed(s);
    buildNode(lib(), s, u"n4"); // still the pass's until its DisConnect
    lib().DisConnect(s);
    EXPECT_EQ(lib().VexaProcessedSyncConnect(s), 0);
    buildNode(lib(), s, u"n5");
    // Refused while connected (and pass 2 running): no pass takes calls now.
    EXPECT_EQ(lib().VexaProcessedSyncConnect(s), 6);
    // The refused connect ended pass 2 but not the connection. So n6 raises no fault, yet belongs
    // to no pass, and neither does the DisConnect below: pass 2 lists n5 only and pass 3 nothing.
    buildNode(lib(), s, u"n6");
    lib().DisConnect(s);
    EXPECT_EQ(lib().VexaProcessedSyncConnect(s), 0);
    buildNode(lib(), s, u"n7");
    lib().ExportStart(s); // exporting while connected: the same pass
    buildNode(lib(), s, u"n8");
    // Ends the export but not the connection, so n9 is still taken and logged in pass 4.
    // ExportStart and ExportEnd themselves are not listed among the calls.
    lib().ExportEnd(s);
    buildNode(lib(), s, u"n9");
    lib().DisConnect(s);
    EXPECT_EQ(lib().VexaProcessedSyncConnect(s), 8); // updating: the pass ends with its processed
    buildNode(lib(), s, u"n10");
    lib().VexaSendProcessed(s);
    buildNode(lib(), s, u"n11"); // content after the updating pass: faults, in no pass

    const auto list = passes();
    ASSERT_EQ(list.size(), 5u);
    const std::vector<std::vector<std::string>> expected = {
        {"n1", "n2", "AddMaterial Brick", "n3", "VexaSendProcessed", "n4", "DisConnect"},
        {"n5"},
        {},
        {"n7", "n8", "n9", "DisConnect"},
        {"n10", "VexaSendProcessed"},
    };
    // Turns each entry into one label: a node's name, the call with its name as in "AddMaterial
    // Brick", or the bare call. Nodes must also report both triangles and their end, which shows
    // that the later calls reached the entry opened for that node.
    for (std::size_t p = 0; p < expected.size(); ++p) {
        std::vector<std::string> calls;
        for (const auto& call : list[p].at("calls")) {
            if (call.contains("node")) {
                calls.push_back(call.at("node"));
                EXPECT_EQ(call.at("triangles"), 2) << call.dump();
                EXPECT_EQ(call.at("ended"), true) << call.dump();
            } else if (call.contains("name")) {
                calls.push_back(call.at("call").get<std::string>() + " " +
                                call.at("name").get<std::string>());
            } else {
                calls.push_back(call.at("call"));
            }
        }
        EXPECT_EQ(calls, expected[p]) << "pass " << p + 1;
    }
    std::vector<std::string> found;
    for (const auto& fault : faults()) {
        found.push_back(fault.at("fault").get<std::string>() + " " + fault.at("about").get<std::string>());
    }
    // The first two faults come from the refused connect, made while pass 2 was running on a
    // connected session. The other three are the calls of n11. Per-call records are switched off
    // here, and the fault list is filled all the same.
    EXPECT_EQ(found, (std::vector<std::string>{"alreadyConnected VexaProcessedSyncConnect",
                                               "overlappingPasses VexaProcessedSyncConnect",
                                               "notConnected MaxBeginNode", "notConnected MaxAddTriangles",
                                               "notConnected VexaEndNode"}));
}

// With the answer 8, VexaSendProcessed closes both the pass and the connection. The DisConnect
// afterwards is neither listed in the pass nor reported as a fault; only the late material is.
TEST_F(StandinPassTest, AnUpdatingPassEndsWithItsProcessed) {
    // A connect answering 8 lets the pass go on without a DisConnect to follow.
    ASSERT_TRUE(vexa_standin::setConfigJson(R"({"connectStatus": 8})"));
    const Session s = lib().CreateSession();
    EXPECT_EQ(lib().VexaProcessedSyncConnect(s), 8);
    lib().AddMaterial(s, u"Brick", u"<Material/>");
    lib().VexaSendProcessed(s);
    lib().AddMaterial(s, u"Late", u"<Material/>");
    lib().DisConnect(s);

    const auto list = passes();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].at("complete"), true);
    std::vector<std::string> calls;
    for (const auto& call : list[0].at("calls")) {
        calls.push_back(call.at("call"));
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"AddMaterial", "VexaSendProcessed"}));
    ASSERT_EQ(faults().size(), 1u);
    EXPECT_EQ(faults()[0].at("about"), "AddMaterial");
    EXPECT_EQ(session(s).at("connected"), false);
}

TEST_F(StandinPassTest, ACallDelayLetsConcurrentPassesOverlap) {
    // Every entry point waits first, so two threads that start together are both inside a pass.
    ASSERT_TRUE(vexa_standin::setConfigJson(R"({"callDelayMs": 100})"));
    // The count must equal the number of threads started below, or the waiting thread would not be
    // released. Both threads run copies of the lambda but share this barrier through its
    // reference.
    std::barrier start(2);
    const auto pass = [&] {
        start.arrive_and_wait();
        // Each call waits 100 ms first, so both threads connect after about 200 ms and send their
        // processed after about 400 ms. That leaves some 200 ms in which both passes run, far more
        // than the difference between the two starts.
        const Session s = lib().CreateSession();
        lib().VexaProcessedSyncConnect(s);
        lib().AddMaterial(s, u"Brick", u"<Material/>");
        lib().VexaSendProcessed(s);
        lib().DisConnect(s);
    };
    std::thread first(pass);
    std::thread second(pass);
    first.join();
    second.join();
    const auto list = faults();
    ASSERT_FALSE(list.empty());
    // Each thread has its own session, so the later connect can only be reported as an overlap,
    // not as alreadyConnected.
    EXPECT_EQ(list[0].at("fault"), "overlappingPasses");
    for (const auto& p : passes()) {
        EXPECT_EQ(p.at("complete"), true) << "each thread still finished its own pass";
    }
}

TEST_F(StandinPassTest, WithoutPerCallRecordsTheJournalKeepsFaultsAndPassesStillCount) {
    ASSERT_TRUE(vexa_standin::setConfigJson(R"({"journalCalls": false})"));
    const Session s = lib().CreateSession();
    lib().VexaProcessedSyncConnect(s);
    buildNode(lib(), s, u"n1");
    lib().VexaSendProcessed(s);
    lib().DisConnect(s);
    lib().AddMaterial(s, u"Late", u"<Material/>");

    const auto records = journal();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].at("call"), "Fault");
    // Eight library calls come first: create, connect, three from buildNode, processed, disconnect
    // and the late material. Numbered from 1 they take 1 to 8, and the fault is number 9 although
    // it is the only record in the journal.
    EXPECT_EQ(records[0].at("seq"), 9) << "calls are still counted";
    ASSERT_EQ(passes().size(), 1u);
    // The node, VexaSendProcessed and DisConnect. The late material came after the pass and is
    // only a fault.
    EXPECT_EQ(passes()[0].at("calls").size(), 3u);
    EXPECT_EQ(session(s).at("nodes").size(), 1u) << "the scene is kept as always";
}

// Runs the same pass with triangles kept and not kept. The counts, the list's material and the
// pass log must be equal in both; only the bounds, which need the positions, become null.
TEST_F(StandinPassTest, WithoutKeptTrianglesANodeHoldsItsListsCountsOnly) {
    for (const bool keep : {true, false}) {
        ASSERT_TRUE(
            vexa_standin::setConfigJson(keep ? R"({"keepTriangles": true})" : R"({"keepTriangles": false})"));
        const Session s = lib().CreateSession();
        lib().VexaProcessedSyncConnect(s);
        buildNode(lib(), s, u"n1");
        lib().VexaSendProcessed(s);

        const nlohmann::json node = session(s).at("nodes").at("n1");
        EXPECT_EQ(node.at("triangles"), 2) << keep;
        ASSERT_EQ(node.at("lists").size(), 1u) << keep;
        EXPECT_EQ(node.at("lists")[0].at("material"), "Brick") << keep;
        EXPECT_EQ(node.at("bounds").is_null(), !keep) << "positions kept only when asked: " << node.dump();
        // The log still holds the first round's pass in the second round, so the last entry is the
        // one to check.
        EXPECT_EQ(passes().back().at("calls")[0].at("triangles"), 2) << keep;
    }
}

} // namespace
