// The live link inside the simulated host, with the add-on linked into the test process: what reaches
// the renderer stand-in, in which order and on which thread, for the cases a scenario cannot set up.

#include "live_link_support.hpp"

#include "util/ResourceIds.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using live_test::LiveLinkTest;
using namespace std::chrono_literals;

using live_test::expectNodesWholePerThread;
using live_test::guidText;
using live_test::pass;
using live_test::passCount;

// Cuts the journal of one start into three: the calls before the first material, the counts within
// the first pass, and the last two calls. The 60 generated elements have one body each, so 60
// nodes are expected.
TEST_F(LiveLinkTest, StartSendsEveryMaterialAndElementOnceInTheStatedOrder) {
    startHost(live_test::generatedModel(60, 5));
    host->runMenuCommand("Start Vexa Render");

    const std::vector<nlohmann::json> records = journal();
    std::vector<std::string> head;
    for (const nlohmann::json& record : records) {
        const std::string call = record["call"];
        if (call == "AddMaterial") {
            break;
        }
        // Status, version and folder queries may come at various points, so they are left out and
        // the comparison covers the calls whose order matters.
        if (call != "GetVexaRenderStatus" && call != "VexaGetRenderVersion" && call != "VexaGetLogDir" &&
            call != "VexaGetCid" && call != "ConfigError") {
            head.push_back(call);
        }
    }
    EXPECT_EQ(head, (std::vector<std::string>{"SetSyncMode", "StartLinkVexaRender", "VexaInitMeshSyncClient",
                                              "CreateSession", "VexaSetSceneSettings", "SetGenMatInstances",
                                              "SetModelFilePath", "VexaProcessedSyncConnect"}));

    // The first pass runs from the first VexaProcessedSyncConnect to the next one, or to the end
    // of the journal when there is no other.
    const std::vector<nlohmann::json> first = pass(records, 1);
    EXPECT_EQ(countCalls(first, "AddMaterial"), 5u);
    EXPECT_EQ(countCalls(first, "MaxBeginNode"), 60u);
    EXPECT_EQ(countCalls(first, "MaxDeleteNode"), 0u);
    expectNodesWholePerThread(first);
    // Materials first, then nodes, then the end of the pass and the disconnect.
    std::vector<std::string> tail;
    // Walks back from the end until two calls are found, putting each in front so that the tail
    // reads in journal order. Queries and camera updates may come after the disconnect and are
    // skipped.
    for (auto it = first.rbegin(); it != first.rend() && tail.size() < 2; ++it) {
        if ((*it)["call"] != "GetVexaRenderStatus" && (*it)["call"] != "VexaGetRenderVersion" &&
            (*it)["call"] != "SendCameraTransformFov") {
            tail.insert(tail.begin(), (*it)["call"].get<std::string>());
        }
    }
    EXPECT_EQ(tail, (std::vector<std::string>{"VexaSendProcessed", "DisConnect"}));
    // The session still holds its nodes after DisConnect: that call ends the pass, not the
    // session.
    EXPECT_EQ(createdSession(1)["nodes"].size(), 60u);
    // View following starts with the 3D window's camera.
    EXPECT_EQ(createdSession(1)["cameraHistory"].size(), 1u);

    // A start switches on the link, live mode and view following together. The tests below rely on
    // this: after a start, one "Live Sync" command switches to manual mode.
    EXPECT_TRUE(host->menuItem("Start Vexa Render").checked());
    EXPECT_TRUE(host->menuItem("Live Sync").checked());
    EXPECT_TRUE(host->menuItem("Sync View").checked());
    EXPECT_TRUE(host->isMenuItemEnabled(host->menuItem("Sync Once")));
    // The events of view following come before those of the start itself, because the comparison
    // is of the whole list in order.
    EXPECT_EQ(channel->names(), (std::vector<std::string>{"S_start", "ga:P_ac_view_switch_on", "S_sync_view",
                                                          "ga:P_ac_start", "S_launch"}));
}

TEST_F(LiveLinkTest, AnElementThatFailsToConvertIsLeftOutAndTriedAgain) {
    ModelerAPI::Data::Model model = live_test::generatedModel(20, 2);
    // Element 5 names a vertex its body does not have: reading it throws.
    model.elements[4].bodies[0].polygons[0].convexPolygons[0].vertexIndices[0] = 999;
    startHost(std::move(model));
    host->runMenuCommand("Start Vexa Render");

    std::vector<nlohmann::json> records = journal();
    std::set<std::string> nodes;
    for (const nlohmann::json& begin : mesh_test::callsNamed(pass(records, 1), "MaxBeginNode")) {
        nodes.insert(begin["node"].get<std::string>());
    }
    // 20 elements less the one that throws.
    EXPECT_EQ(nodes.size(), 19u);
    EXPECT_FALSE(nodes.contains(guidText(5)));
    EXPECT_EQ(countCalls(pass(records, 1), "VexaSendProcessed"), 1u); // the pass went on to its end
    // The failure must not leave a node begun and not ended on the thread that met it.
    expectNodesWholePerThread(pass(records, 1));

    // Manual mode: Sync Once tries the failed element again, and only it.
    host->runMenuCommand("Live Sync");
    host->runMenuCommand("Sync Once");
    records = journal();
    ASSERT_EQ(passCount(records), 2u);
    // The element throws again while it is read, before a node is begun for it, and the 19 others
    // are unchanged, so the pass is opened and closed with no node in it.
    EXPECT_EQ(countCalls(pass(records, 2), "MaxBeginNode"), 0u);
    EXPECT_EQ(countCalls(pass(records, 2), "MaxDeleteNode"), 0u);
    EXPECT_EQ(countCalls(pass(records, 2), "VexaSendProcessed"), 1u);

    // The renderer never held a node for it: deleting it in the host deletes nothing there.
    host->deleteElement(live_test::numberedGuid(5));
    host->runMenuCommand("Sync Once");
    records = journal();
    ASSERT_EQ(passCount(records), 3u);
    EXPECT_EQ(countCalls(pass(records, 3), "MaxDeleteNode"), 0u);
}

TEST_F(LiveLinkTest, ALargeModelArrivesWholeWhenNodesAreBuiltOnSeveralThreads) {
    constexpr std::uint32_t kElements = 400; // many chunks, so the workers share them
    startHost(live_test::generatedModel(kElements, 4));
    host->runMenuCommand("Start Vexa Render");

    const std::vector<nlohmann::json> first = pass(journal(), 1);
    expectNodesWholePerThread(first);
    // The begins are kept both as a list and as a set of names. The list alone would accept 400
    // begins in which one element came twice and another was missing; the set would then have 399
    // names.
    const std::vector<nlohmann::json> begins = mesh_test::callsNamed(first, "MaxBeginNode");
    std::set<std::string> nodes;
    for (const nlohmann::json& begin : begins) {
        nodes.insert(begin["node"].get<std::string>());
    }
    EXPECT_EQ(begins.size(), kElements);
    EXPECT_EQ(nodes.size(), kElements);
    const nlohmann::json session = createdSession(1);
    // Without a session createdSession returns a null value, and operator[] on a const json with a
    // missing key is undefined, so the key is checked first.
    ASSERT_TRUE(session.contains("nodes"));
    EXPECT_EQ(session["nodes"].size(), kElements);
    // A node can exist without geometry; this finds one whose triangle list did not arrive with
    // it.
    for (const nlohmann::json& node : session["nodes"]) {
        EXPECT_GT(node["triangles"].get<int>(), 0) << node.dump();
    }
}

TEST_F(LiveLinkTest, AnElementDeletedAndAnotherAddedInOnePassAreBothSeen) {
    // The same number of elements before and after: only the membership tells the change.
    startHost(live_test::generatedModel(12, 2));
    host->runMenuCommand("Start Vexa Render");
    host->runMenuCommand("Live Sync"); // manual mode: both edits reach the renderer in one pass
    host->deleteElement(live_test::numberedGuid(5));
    // 12 elements less one plus one are 12 again, so a comparison of counts would miss both edits.
    const GS::Guid copy = host->copyElement(live_test::numberedGuid(7), {2, 0, 0});
    host->runMenuCommand("Sync Once");

    const std::vector<nlohmann::json> records = journal();
    ASSERT_EQ(passCount(records), 2u);
    const std::vector<nlohmann::json> second = pass(records, 2);
    const std::vector<nlohmann::json> deletes = mesh_test::callsNamed(second, "MaxDeleteNode");
    // The size is asserted before the first entry is read; the same goes for the begins below.
    ASSERT_EQ(deletes.size(), 1u);
    EXPECT_EQ(deletes[0]["node"], guidText(5));
    const std::vector<nlohmann::json> begins = mesh_test::callsNamed(second, "MaxBeginNode");
    ASSERT_EQ(begins.size(), 1u);
    EXPECT_EQ(begins[0]["node"], copy.ToUniString().ToUtf8());

    // The next pass sees no change at all.
    host->runMenuCommand("Sync Once");
    // The second pass must have recorded the new membership, or the same delete and begin would be
    // sent once more here.
    const std::vector<nlohmann::json> third = pass(journal(), 3);
    EXPECT_EQ(countCalls(third, "MaxDeleteNode"), 0u);
    EXPECT_EQ(countCalls(third, "MaxBeginNode"), 0u);
}

TEST_F(LiveLinkTest, WithoutAModelFromTheHostNothingIsSentOrDeleted) {
    sim::HostOptions options;
    // Leaves the host without its exportModel function, so the link asks for a model and gets
    // none.
    options.emptySlots = {"exportModel"};
    startHost(live_test::generatedModel(10, 2), std::move(options));
    host->runMenuCommand("Start Vexa Render");
    const std::vector<nlohmann::json> records = journal();
    // No pass is even opened: a model that could not be had is not treated as a model without
    // elements.
    EXPECT_EQ(passCount(records), 0u);
    EXPECT_EQ(countCalls(records, "MaxDeleteNode"), 0u);
    EXPECT_EQ(countCalls(records, "AddMaterial"), 0u);
}

TEST_F(LiveLinkTest, AMovedElementIsReplacedAtTheEndOfTheHostsBatchOnTheMainThread) {
    startHost(live_test::generatedModel(30, 3));
    host->runMenuCommand("Start Vexa Render");
    const std::vector<nlohmann::json> before = journal();
    // The first record of a pass is its VexaProcessedSyncConnect, and the thread that made that
    // call stands for the main thread in the checks below.
    const int mainThread = pass(before, 1).front()["thread"];

    host->moveElement(live_test::numberedGuid(7), {0.5, 0, 0});
    // The journal is read straight after the move, without pumping the host: the pass has run by
    // the time moveElement returns.
    const std::vector<nlohmann::json> records = journal();
    ASSERT_EQ(passCount(records), 2u);
    const std::vector<nlohmann::json> live = pass(records, 2);
    std::vector<std::string> sent;
    for (const nlohmann::json& record : live) {
        const std::string call = record["call"];
        if (call == "MaxDeleteNode" || call == "MaxBeginNode") {
            sent.push_back(call + " " + record["node"].get<std::string>());
        }
        // The calls that open and close the pass are held to the main thread. Node calls are not
        // checked for it, since nodes may be built on several threads.
        if (call == "VexaProcessedSyncConnect" || call == "VexaSendProcessed" || call == "DisConnect") {
            EXPECT_EQ(record["thread"], mainThread) << call;
        }
    }
    // Both calls name the same node, so the order matters: a delete after the begin would be aimed
    // at the node just built.
    EXPECT_EQ(sent,
              (std::vector<std::string>{"MaxDeleteNode " + guidText(7), "MaxBeginNode " + guidText(7)}));
    // A move leaves the materials as they were, so none is sent again.
    EXPECT_EQ(countCalls(live, "AddMaterial"), 0u);
}

// The node calls of a pass, as "call node".
std::vector<std::string> nodeCalls(const std::vector<nlohmann::json>& records) {
    std::vector<std::string> sent;
    for (const nlohmann::json& record : records) {
        const std::string call = record["call"];
        // Triangle lists and node ends are left out, so that a table can state an edit's effect in
        // one or two entries.
        if (call == "MaxDeleteNode" || call == "MaxBeginNode") {
            sent.push_back(call + " " + record["node"].get<std::string>());
        }
    }
    return sent;
}

// In live mode each edit of the host is one batch and one pass, which sends what the edit changed and
// nothing else: a deleted element's node goes also when no element was added in the same pass, and an
// element created while the link runs is observed from then on, so its later edits are sent too.
TEST_F(LiveLinkTest, EachLiveEditSendsWhatItChangedInAPassOfItsOwn) {
    // The copy gets a fixed id so that the tables can name its node before it exists. Number 100
    // lies outside the model's 1 to 8.
    const GS::Guid copy = live_test::numberedGuid(100);
    const std::string copyText = copy.ToUniString().ToUtf8();
    // One edit of the host and the node calls its pass must contain, in order.
    struct Edit {
        std::function<void(sim::Host&)> apply;
        std::vector<std::string> sent;
    };
    // The node count at the end starts from the model's 8: a copy makes 9 and its move keeps 9,
    // because the node is replaced, while a copy that is deleted again comes back to 8.
    const struct {
        const char* what;
        std::vector<Edit> edits;
        std::size_t nodesAtEnd;
    } cases[] = {
        {"a delete alone",
         {{[](sim::Host& host) { host.deleteElement(live_test::numberedGuid(5)); },
           {"MaxDeleteNode " + guidText(5)}}},
         7},
        {"two deletes, one at a time",
         {{[](sim::Host& host) { host.deleteElement(live_test::numberedGuid(8)); },
           {"MaxDeleteNode " + guidText(8)}},
          {[](sim::Host& host) { host.deleteElement(live_test::numberedGuid(1)); },
           {"MaxDeleteNode " + guidText(1)}}},
         6},
        {"a copy, then its move",
         {{[&](sim::Host& host) {
               host.copyElement(live_test::numberedGuid(7), {2, 0, 0}, copy);
           },
           {"MaxBeginNode " + copyText}},
          {[&](sim::Host& host) {
               host.moveElement(copy, {0, 1, 0});
           },
           {"MaxDeleteNode " + copyText, "MaxBeginNode " + copyText}}},
         9},
        {"a copy, then its delete",
         {{[&](sim::Host& host) {
               host.copyElement(live_test::numberedGuid(2), {3, 0, 0}, copy);
           },
           {"MaxBeginNode " + copyText}},
          {[&](sim::Host& host) { host.deleteElement(copy); }, {"MaxDeleteNode " + copyText}}},
         8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts the journal and the session numbering afresh, so that in each case pass 1 and
        // session 1 belong to the start just below.
        mesh_test::resetRendererStandin();
        startHost(live_test::generatedModel(8, 2));
        host->runMenuCommand("Start Vexa Render");
        for (std::size_t at = 0; at < c.edits.size(); ++at) {
            SCOPED_TRACE("edit " + std::to_string(at + 1));
            c.edits[at].apply(*host);
            const std::vector<nlohmann::json> records = journal();
            // Pass 1 is the start, so the edit at index 0 gives pass 2 and the one at index 1
            // gives pass 3. The assertion also stops the case before a missing pass is compared as
            // an empty one.
            ASSERT_EQ(passCount(records), at + 2) << "the edit gave no pass";
            EXPECT_EQ(nodeCalls(pass(records, at + 2)), c.edits[at].sent);
        }
        EXPECT_EQ(createdSession(1)["nodes"].size(), c.nodesAtEnd);
        // Quits this host before the next case. startHost builds the new host before its
        // assignment destroys the old one, so without this line two hosts would exist at once.
        host.reset();
    }
}

TEST_F(LiveLinkTest, AMaterialBurstGivesOnePassOnTheMainThreadAfterTheQuietPeriod) {
    startHost(live_test::generatedModel(10, 3));
    host->runMenuCommand("Start Vexa Render");
    const int mainThread = pass(journal(), 1).front()["thread"];

    // Three edits touch two materials, and the first material changes twice. They must come out as
    // one pass with one AddMaterial for each of the two.
    host->changeMaterial("Material 1", sim::MaterialChange::parse({"surface", "0.9", "0.1", "0.1"}));
    host->changeMaterial("Material 1", sim::MaterialChange::parse({"surface", "0.8", "0.1", "0.1"}));
    host->changeMaterial("Material 2", sim::MaterialChange::parse({"surface", "0.1", "0.8", "0.1"}));
    // Taken after the last edit, so the 500 ms below are measured from the end of the burst and
    // not from its beginning.
    const auto lastEdit = std::chrono::steady_clock::now();
    // The pass is deferred and runs while the host's events are pumped. Five seconds is the
    // patience of the test, not the expected delay.
    ASSERT_TRUE(host->pumpUntil([] { return passCount(journal()) == 2; }, 5s));
    EXPECT_GE(std::chrono::steady_clock::now() - lastEdit, 500ms);
    host->pumpFor(700ms); // no second pass follows
    const std::vector<nlohmann::json> records = journal();
    EXPECT_EQ(passCount(records), 2u);

    const std::vector<nlohmann::json> live = pass(records, 2);
    EXPECT_EQ(live.front()["thread"], mainThread);
    std::vector<std::string> materials;
    for (const nlohmann::json& record : mesh_test::callsNamed(live, "AddMaterial")) {
        materials.push_back(record["name"]);
    }
    // Material 1 is listed once despite its two edits, and Material 3 is absent because nothing
    // changed it.
    EXPECT_EQ(materials, (std::vector<std::string>{"Material 1", "Material 2"}));
}

TEST_F(LiveLinkTest, ClosingTheProjectDropsAPendingPassAndResetsTheLink) {
    startHost(live_test::generatedModel(5, 2));
    host->runMenuCommand("Start Vexa Render");
    host->changeMaterial("Material 1", sim::MaterialChange::parse({"surface", "0.9", "0.1", "0.1"}));
    host->closeProject();
    // 800 ms is longer than the 500 ms quiet period, so a pass that was still pending would have
    // run by now.
    host->pumpFor(800ms);
    // The one pass is that of the start.
    EXPECT_EQ(passCount(journal()), 1u);
    EXPECT_FALSE(host->menuItem("Start Vexa Render").checked());
    EXPECT_FALSE(host->menuItem("Live Sync").checked());
    EXPECT_FALSE(host->menuItem("Sync View").checked());
    // Closing the project ends the renderer's session too, unlike the DisConnect at the end of a
    // pass.
    EXPECT_TRUE(createdSession(1)["destroyed"].get<bool>());
}

TEST_F(LiveLinkTest, StoppingTheLinkDropsAPendingPass) {
    startHost(live_test::generatedModel(5, 2));
    host->runMenuCommand("Start Vexa Render");
    host->changeMaterial("Material 1", sim::MaterialChange::parse({"surface", "0.9", "0.1", "0.1"}));
    // The same command is a switch: run while the link is on, it stops it.
    host->runMenuCommand("Start Vexa Render");
    // Pumps past the quiet period, so that a pass that outlived the stop would show in the
    // journal.
    host->pumpFor(800ms);
    EXPECT_EQ(passCount(journal()), 1u);
    EXPECT_FALSE(host->isMenuItemEnabled(host->menuItem("Sync Once")));
}

TEST_F(LiveLinkTest, ChangeTrackingIsInstalledOnceAndObservesElementsCreatedWhileOff) {
    startHost(live_test::generatedModel(5, 2));
    host->runMenuCommand("Start Vexa Render");
    // From live mode the three switches go to manual, live and manual again. One handler of each
    // kind must remain: switching back to live adds no second one, and manual mode keeps the
    // tracking.
    host->runMenuCommand("Live Sync");
    host->runMenuCommand("Live Sync");
    host->runMenuCommand("Live Sync");
    EXPECT_EQ(host->events().attributeHandlerCount(), 1u);
    EXPECT_EQ(host->events().attributeFolderHandlerCount(), 1u);

    host->runMenuCommand("Start Vexa Render"); // stop: tracking removed
    EXPECT_EQ(host->events().attributeHandlerCount(), 0u);
    // This copy is made while no tracking is installed, so its creation is not noticed as it
    // happens.
    const GS::Guid copy = host->copyElement(live_test::numberedGuid(2), {3, 0, 0});
    EXPECT_FALSE(host->events().isObserved(copy));
    host->runMenuCommand("Start Vexa Render");
    // The new start has to observe the elements it finds in the project, not just those whose
    // creation it was told of; otherwise later edits of this copy would be missed.
    EXPECT_TRUE(host->events().isObserved(copy));
    EXPECT_EQ(host->events().attributeHandlerCount(), 1u);
}

TEST_F(LiveLinkTest, ACancelDuringMaterialsSendsNoElementAndKeepsWhatWasSent) {
    startHost(live_test::generatedModel(8, 4));
    host->cancelProgress(1); // the first cancel query: after the first material was sent
    host->runMenuCommand("Start Vexa Render");
    std::vector<nlohmann::json> records = journal();
    EXPECT_EQ(countCalls(pass(records, 1), "AddMaterial"), 1u);
    EXPECT_EQ(countCalls(pass(records, 1), "MaxBeginNode"), 0u);
    // A cancelled pass must still close its progress window.
    EXPECT_FALSE(host->progressWindow().isOpen());

    // The cancel did not end the link, so manual mode and Sync Once can send the rest.
    host->runMenuCommand("Live Sync");
    host->runMenuCommand("Sync Once");
    records = journal();
    // Four materials less the one sent before the cancel leave 3.
    EXPECT_EQ(countCalls(pass(records, 2), "AddMaterial"), 3u); // the first is not sent again
    // No element was sent in the first pass, so the 8 are still due.
    EXPECT_EQ(countCalls(pass(records, 2), "MaxBeginNode"), 8u);
}

TEST_F(LiveLinkTest, ALostSessionUnlinksAndTheNextStartSendsEverythingAgain) {
    startHost(live_test::generatedModel(6, 2));
    host->runMenuCommand("Start Vexa Render");
    // The status is changed after a good start, so the loss is met by the next pass and not by the
    // first connection.
    configure({{"connectStatus", 6}});
    host->runMenuCommand("Live Sync");
    // This pass opens with its connect call, gets status 6 and brings the link down.
    host->runMenuCommand("Sync Once");
    EXPECT_FALSE(host->menuItem("Start Vexa Render").checked());
    EXPECT_FALSE(host->isMenuItemEnabled(host->menuItem("Sync Once")));
    EXPECT_TRUE(createdSession(1)["destroyed"].get<bool>());
    const std::vector<sim::DialogRecord> dialogs = host->responder().records();
    // The list must not be empty before back() is called on it.
    ASSERT_FALSE(dialogs.empty());
    EXPECT_TRUE(dialogs.back().mentions("Sync process disconnected."));

    // Edits after the loss reach nobody.
    host->moveElement(live_test::numberedGuid(1), {1, 0, 0});
    // The two passes are the start and the sync that met the loss: the latter counts because its
    // connect call is in the journal. The move adds none.
    EXPECT_EQ(passCount(journal()), 2u);

    configure({{"connectStatus", 0}});
    host->runMenuCommand("Start Vexa Render");
    // The new session is the second one created and begins empty, so it needs the 6 elements and 2
    // materials in full and not just the changes since the loss.
    EXPECT_EQ(createdSession(2)["nodes"].size(), 6u);
    EXPECT_EQ(createdSession(2)["materials"].size(), 2u);
}

TEST_F(LiveLinkTest, ConnectionAnswersOtherThan0And8SendNothing) {
    // A sample of answers on both sides of the two that let a pass go on; 6, the lost session, has
    // a test of its own above.
    for (const int status : {-1, 1, 2, 7, 9, 42}) {
        SCOPED_TRACE(status);
        mesh_test::resetRendererStandin();
        startHost(live_test::generatedModel(3, 1));
        // Set after the project is open but before the start command, so the first connection
        // already gets this status.
        configure({{"connectStatus", status}});
        host->runMenuCommand("Start Vexa Render");
        const std::vector<nlohmann::json> records = journal();
        // The connect call itself may be in the journal, so the checks are on what would follow
        // it: materials, nodes and the end of the pass.
        EXPECT_EQ(countCalls(records, "AddMaterial"), 0u);
        EXPECT_EQ(countCalls(records, "MaxBeginNode"), 0u);
        EXPECT_EQ(countCalls(records, "VexaSendProcessed"), 0u);
        // Quits the host so that the next status begins with a fresh one.
        host.reset();
    }
}

TEST_F(LiveLinkTest, Status8GoesOnWithoutADisconnect) {
    startHost(live_test::generatedModel(3, 1));
    configure({{"connectStatus", 8}});
    host->runMenuCommand("Start Vexa Render");
    const std::vector<nlohmann::json> records = journal();
    // With status 8 the three elements are sent as usual.
    EXPECT_EQ(countCalls(records, "MaxBeginNode"), 3u);
    // An ordinary start closes its pass with DisConnect; after status 8 that call must be left out
    // although the nodes were sent.
    EXPECT_EQ(countCalls(records, "DisConnect"), 0u);
}

} // namespace
