// What the stand-in holds per session: materials, nodes built per thread, scenes, cameras, lights, modes.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "StandinFixture.hpp"

namespace {

using renderer_test::StandinTest;
using renderer_test::Triangles;

using StandinSessionTest = StandinTest;

// The pointers go straight into the vectors of `triangles`, and most callers pass a temporary that
// is gone once the statement ends. The tests read the state afterwards, so they also depend on the
// library being done with those buffers when the call returns.
void addTriangles(const renderer::RendererLibrary& lib, renderer::Session session, const char16_t* material,
                  const Triangles& triangles) {
    lib.MaxAddTriangles(session, material, triangles.count, triangles.positions.data(),
                        triangles.normals.data(), triangles.uvs.data(), 2);
}

// Everything is set on `a` while `b` is left untouched, so a value stored globally instead of per
// session would show up in the state of `b`.
TEST_F(StandinSessionTest, SessionsAreSeparateAndKeepTheirSettings) {
    const renderer::Session a = lib().CreateSession();
    const renderer::Session b = lib().CreateSession();
    // Zero is not accepted as a handle. These checks are assertions because the rest of the test
    // would mean nothing with a missing or shared session.
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    ASSERT_NE(a, b);
    lib().VexaSetSceneSettings(a, 100.0f, 3, 0);
    lib().SetGenMatInstances(a, true);
    lib().SetModelFilePath(a, u"/projects/h\u00e4us.pln");
    lib().AddMaterial(a, u"Brick", u"<Material><Name>Brick</Name></Material>");

    const auto stateA = session(a);
    EXPECT_EQ(stateA.at("sceneSettings"),
              (nlohmann::json{{"unitScale", 100.0}, {"upAxis", 3}, {"flags", 0}}));
    EXPECT_EQ(stateA.at("genMatInstances"), true);
    // The path goes in as UTF-16 and must come back as the same text in a narrow string. The one
    // letter outside ASCII makes a lossy conversion visible.
    EXPECT_EQ(stateA.at("modelFilePath"), "/projects/h\u00e4us.pln");
    EXPECT_TRUE(stateA.at("materials").contains("Brick"));
    const auto stateB = session(b);
    // The key must exist and hold JSON null until settings arrive, since `at` throws on a missing
    // key.
    EXPECT_EQ(stateB.at("sceneSettings"), nullptr);
    EXPECT_TRUE(stateB.at("materials").empty());
}

TEST_F(StandinSessionTest, MaterialsAreKeptByNameWithTheirLatestDocument) {
    const renderer::Session s = lib().CreateSession();
    lib().AddMaterial(s, u"Glass", u"<Material><Name>Glass</Name><Opacity>0.250000</Opacity></Material>");
    lib().AddMaterial(
        s, u"Glass",
        u"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Material><Name>Glass</Name><Opacity>0.500000"
        u"</Opacity><DiffuseColor>#FF7F00</DiffuseColor></Material>");
    const auto glass = session(s).at("materials").at("Glass");
    EXPECT_EQ(glass.at("opacity"), 0.5);
    // The hex pairs are divided by 255 with no further conversion: FF is 255 and gives 1.0, 7F is
    // 127 and gives about 0.498, 00 gives 0. The comparison is exact, so the quotient has to be
    // computed in double.
    EXPECT_EQ(glass.at("diffuseColor"), (std::vector<double>{1.0, 127.0 / 255.0, 0.0}));
    EXPECT_EQ(glass.at("parseError"), "");
    EXPECT_EQ(calls("AddMaterial").back().at("replaced"), true);

    // The document breaks off inside its name element. The material is still stored, under the
    // name passed to the call, and the failure is told in `parseError`, which stays empty for a
    // good document.
    lib().AddMaterial(s, u"Broken", u"<Material><Name>");
    EXPECT_NE(session(s).at("materials").at("Broken").at("parseError"), "");
}

TEST_F(StandinSessionTest, NodesCollectTheirTriangleListsUntilTheyAreClosed) {
    const renderer::Session s = lib().CreateSession();
    lib().VexaBeginNode(s, u"Wall-1", renderer_test::kIdentity, u"id-1", true);
    addTriangles(lib(), s, u"Brick", Triangles(2, 10.0f, 20.0f, 0.0f));
    addTriangles(lib(), s, u"Plaster", Triangles(3, 10.0f, 20.0f, 3.0f));

    // The state is a snapshot that does not follow later calls, so it is fetched again once the
    // node is closed.
    auto state = session(s);
    EXPECT_TRUE(state.at("nodes").empty()) << "an open node is not part of the scene yet";
    ASSERT_EQ(state.at("openNodes").size(), 1u);
    // The open node already totals its lists: 2 + 3 = 5.
    EXPECT_EQ(state.at("openNodes")[0].at("triangles"), 5);

    lib().VexaEndNode(s);
    state = session(s);
    EXPECT_TRUE(state.at("openNodes").empty());
    const auto node = state.at("nodes").at("Wall-1");
    EXPECT_EQ(node.at("id"), "id-1");
    EXPECT_EQ(node.at("triangles"), 5);
    ASSERT_EQ(node.at("lists").size(), 2u);
    EXPECT_EQ(node.at("lists")[0].at("material"), "Brick");
    EXPECT_EQ(node.at("lists")[0].at("triangles"), 2);
    EXPECT_EQ(node.at("lists")[1].at("material"), "Plaster");
    // The box has to span both lists. They start at z 0 and z 3, so a box begun afresh with the
    // second list would lose the minimum of 0. The coordinates are small whole numbers, exact in
    // float, which allows comparing with equality.
    EXPECT_EQ(node.at("bounds").at("min"), (std::vector<float>{10.0f, 20.0f, 0.0f}));
    EXPECT_EQ(node.at("bounds").at("max"), (std::vector<float>{12.0f, 20.0f, 5.0f}));
}

TEST_F(StandinSessionTest, DeletingAndRebuildingANodeReplacesIt) {
    const renderer::Session s = lib().CreateSession();
    // The first round builds four triangles and the second one. A rebuild that added to the old
    // node would end with five.
    for (const std::int32_t count : {4, 1}) {
        lib().MaxDeleteNode(s, u"Slab");
        lib().MaxBeginNode(s, u"Slab", renderer_test::kIdentity, true);
        addTriangles(lib(), s, u"Concrete", Triangles(count, 0, 0, 0));
        lib().VexaEndNode(s);
    }
    EXPECT_EQ(session(s).at("nodes").at("Slab").at("triangles"), 1);
    const auto deletes = calls("MaxDeleteNode");
    // Deleting a name the session does not hold is harmless and journaled as such; the second
    // round's delete finds the node of the first.
    EXPECT_EQ(deletes[0].at("existed"), false);
    EXPECT_EQ(deletes[1].at("existed"), true);

    lib().MaxDeleteNode(s, u"Slab");
    EXPECT_TRUE(session(s).at("nodes").empty());
}

TEST_F(StandinSessionTest, ANodeSentAgainUnderItsNameWithoutADeleteReplacesTheOldOne) {
    const renderer::Session s = lib().CreateSession();
    lib().MaxBeginNode(s, u"Slab", renderer_test::kIdentity, true);
    addTriangles(lib(), s, u"Concrete", Triangles(4, 0, 0, 0));
    lib().VexaEndNode(s);
    // No delete comes before this begin, so replacing the old node is left to the close that
    // follows.
    lib().MaxBeginNode(s, u"Slab", renderer_test::kIdentity, true);
    addTriangles(lib(), s, u"Timber", Triangles(1, 5, 0, 0));
    lib().VexaEndNode(s);

    const auto nodes = session(s).at("nodes");
    ASSERT_EQ(nodes.size(), 1u);
    const auto slab = nodes.at("Slab");
    EXPECT_EQ(slab.at("triangles"), 1);
    ASSERT_EQ(slab.at("lists").size(), 1u);
    EXPECT_EQ(slab.at("lists")[0].at("material"), "Timber");
    // The old node started at x 0 and the new one at 5, so a minimum of 5 shows that the old
    // bounds went with the old triangles.
    EXPECT_EQ(slab.at("bounds").at("min")[0], 5.0f);
    const auto ends = calls("VexaEndNode");
    ASSERT_EQ(ends.size(), 2u);
    // Replacement is reported by the closing call, since a node enters the scene when it is
    // closed.
    EXPECT_EQ(ends[0].at("replaced"), false);
    EXPECT_EQ(ends[1].at("replaced"), true);
}

TEST_F(StandinSessionTest, NodeCallsOutOfOrderAreJournaledAndDoNotCorruptTheScene) {
    const renderer::Session s = lib().CreateSession();
    addTriangles(lib(), s, u"Brick", Triangles(1, 0, 0, 0)); // no node open
    lib().VexaEndNode(s);                                    // nothing to close
    lib().MaxBeginNode(s, u"First", renderer_test::kIdentity, true);
    addTriangles(lib(), s, u"Brick", Triangles(2, 0, 0, 0));
    lib().MaxBeginNode(s, u"Second", renderer_test::kIdentity, true); // closes First
    // The null pointers go with a count of zero, so the call has to be turned away without reading
    // them.
    lib().MaxAddTriangles(s, u"Brick", 0, nullptr, nullptr, nullptr, 2);
    lib().VexaEndNode(s);

    const auto nodes = session(s).at("nodes");
    EXPECT_EQ(nodes.at("First").at("triangles"), 2);
    // Second never received a triangle, yet closing it puts it in the scene as an empty node.
    EXPECT_EQ(nodes.at("Second").at("triangles"), 0);
    const auto adds = calls("MaxAddTriangles");
    // Refused calls are journaled too and keep their place in the list: index 0 is the add without
    // a node, 1 the accepted one for First, 2 the empty one.
    EXPECT_EQ(adds[0].at("ignored"), "no open node on this thread");
    EXPECT_EQ(adds[2].at("ignored"), "no triangles");
    EXPECT_EQ(calls("VexaEndNode")[0].at("ignored"), "no open node on this thread");
    EXPECT_EQ(calls("MaxBeginNode")[1].at("closedOpenNode"), "First");
}

// Eight workers each build three nodes in one shared session while the main thread opens and
// closes passes of other sessions. Material letter and x position identify the worker, so a list
// that lands in another thread's node shows up in the checks after the join.
TEST_F(StandinSessionTest, ThreadsBuildTheirOwnNodesAtTheSameTime) {
    const renderer::Session s = lib().CreateSession();
    // Connecting before the workers start means the pass is there to record their first nodes.
    ASSERT_EQ(lib().VexaProcessedSyncConnect(s), 0); // the pass log follows the nodes too
    constexpr int kThreads = 8;
    constexpr int kNodesPerThread = 3; // a thread's later nodes open in its own slot, without the state lock
    constexpr int kListsPerNode = 40;
    // The barrier releases nobody until `kThreads` workers arrive, so the number of workers and
    // this count must stay equal or the test hangs.
    std::barrier allOpen(kThreads);
    std::atomic<int> finished{0};
    std::vector<std::thread> workers;
    // Worker 2's node 1 is "node-C1". The pass check below reads the letter back at index 5, so
    // the prefix must keep its five characters.
    const auto nodeName = [](int t, int k) {
        return "node-" + std::string(1, static_cast<char>('A' + t)) + std::to_string(k);
    };
    for (int t = 0; t < kThreads; ++t) {
        // `t` is copied because the loop goes on changing it. The other locals are captured by
        // reference, which holds because the workers are joined before these go out of scope.
        // Until that join, use no ASSERT in the test body: it would return early and destroy
        // joinable threads, which ends the process.
        workers.emplace_back([&, t] {
            const std::u16string material = u"mat-" + std::u16string(1, static_cast<char16_t>(u'A' + t));
            for (int k = 0; k < kNodesPerThread; ++k) {
                const std::string name = nodeName(t, k);
                // Copying char by char gives valid UTF-16 only because the names are plain ASCII.
                const std::u16string name16(name.begin(), name.end());
                lib().MaxBeginNode(s, name16.c_str(), renderer_test::kIdentity, true);
                if (k == 0) {
                    allOpen.arrive_and_wait(); // every first node is open before any triangle is sent
                }
                for (int list = 0; list < kListsPerNode; ++list) {
                    // Each thread's corners lie on its own plane x = 100 * t.
                    addTriangles(lib(), s, material.c_str(), Triangles(1 + list % 3, 100.0f * t, 0.0f, 0.0f));
                }
                lib().VexaEndNode(s);
            }
            ++finished;
        });
    }
    // Meanwhile other sessions' passes start and end, and the pass log is read: it grows and is read
    // while the nodes are built.
    for (int other = 0; other < 2000 && finished.load() < kThreads; ++other) {
        const renderer::Session o = lib().CreateSession();
        lib().VexaProcessedSyncConnect(o);
        lib().DisConnect(o);
        if (other % 50 == 0) {
            // The parse throws on malformed text, so a log read halfway through a change would
            // fail here too. The list cannot be empty, as the session under test connected
            // earlier.
            EXPECT_FALSE(nlohmann::json::parse(vexa_standin::passesJson()).empty());
        }
    }
    // `finished` only stops the loop above, which may also run out at 2000 rounds. The join is
    // what guarantees that the nodes are complete before they are checked.
    for (auto& worker : workers) {
        worker.join();
    }
    lib().VexaSendProcessed(s);

    // The list sizes run 1, 2, 3 and repeat: 39 lists make 13 rounds of 6, or 78, and the fortieth
    // adds 1, so each node holds 79 triangles.
    int expectedTriangles = 0;
    for (int list = 0; list < kListsPerNode; ++list) {
        expectedTriangles += 1 + list % 3;
    }
    const auto state = session(s);
    EXPECT_TRUE(state.at("openNodes").empty());
    ASSERT_EQ(state.at("nodes").size(), static_cast<std::size_t>(kThreads * kNodesPerThread));
    std::set<int> builders;
    for (int t = 0; t < kThreads; ++t) {
        const std::string suffix(1, static_cast<char>('A' + t));
        for (int k = 0; k < kNodesPerThread; ++k) {
            const auto node = state.at("nodes").at(nodeName(t, k));
            SCOPED_TRACE(node.at("name").get<std::string>());
            EXPECT_EQ(node.at("triangles"), expectedTriangles);
            ASSERT_EQ(node.at("lists").size(), static_cast<std::size_t>(kListsPerNode));
            for (const auto& list : node.at("lists")) {
                EXPECT_EQ(list.at("material"), "mat-" + suffix);
            }
            // Worker 3's nodes must span x 300 to 302. The planes are 100 apart, so a single
            // foreign triangle would widen the box.
            EXPECT_EQ(node.at("bounds").at("min")[0], 100.0f * t);
            EXPECT_EQ(node.at("bounds").at("max")[0], 100.0f * t + 2.0f);
            builders.insert(node.at("thread").get<int>());
        }
    }
    // The 24 nodes must come down to eight thread numbers, one for each worker.
    EXPECT_EQ(builders.size(), static_cast<std::size_t>(kThreads));

    // Each node has its item in the pass, in the order its thread opened them, counting what it sent.
    const auto passes = nlohmann::json::parse(vexa_standin::passesJson());
    // The log also holds the passes of the sessions opened in the loop, so the right one is found
    // by its session.
    const auto pass =
        std::find_if(passes.begin(), passes.end(), [&](const auto& p) { return p.at("session") == s; });
    ASSERT_NE(pass, passes.end());
    // Calls of different threads interleave in any order, so the order of opening is checked
    // thread by thread.
    std::map<int, std::vector<std::string>> nodesByThread;
    for (const auto& call : pass->at("calls")) {
        if (call.at("call") == "MaxBeginNode") {
            nodesByThread[call.at("thread").get<int>()].push_back(call.at("node"));
            EXPECT_EQ(call.at("triangles"), expectedTriangles) << call.dump();
            EXPECT_EQ(call.at("lists"), kListsPerNode) << call.dump();
            EXPECT_EQ(call.at("ended"), true) << call.dump();
        }
    }
    ASSERT_EQ(nodesByThread.size(), static_cast<std::size_t>(kThreads));
    for (const auto& [thread, names] : nodesByThread) {
        ASSERT_EQ(names.size(), static_cast<std::size_t>(kNodesPerThread));
        // The logged thread number need not equal `t`, so the worker is told from the letter in
        // its first name: "node-C0" gives C, hence worker 2, whose names must then run from C0 to
        // C2.
        const char builder = names[0].at(5);
        for (int k = 0; k < kNodesPerThread; ++k) {
            EXPECT_EQ(names[static_cast<std::size_t>(k)], nodeName(builder - 'A', k));
        }
    }
    EXPECT_EQ(pass->at("calls").back().at("call"), "VexaSendProcessed");
}

TEST_F(StandinSessionTest, ScenesAreKeptByIdAndMarkedSentTogether) {
    const renderer::Session s = lib().CreateSession();
    const float first[9] = {-100, 200, 300, -300, 400, 0, 0, 0, 1};
    const float moved[9] = {-150, 200, 300, -300, 400, 0, 0, 0, 1};
    lib().AddScene(s, u"GUID-1", u"Camera 1", first, 90.0f);
    lib().AddScene(s, u"GUID-2", u"Camera 2", first, 45.0f);
    EXPECT_FALSE(session(s).at("scenes")[0].at("sent"));
    lib().SendScenes(s, u"/projects/house.pln");
    // Adding a known id updates that scene in its place, with the new pose, and clears its sent
    // mark. The other scene keeps its mark.
    lib().AddScene(s, u"GUID-1", u"Camera 1", moved, 90.0f); // the next export sends the full list again

    const auto state = session(s);
    ASSERT_EQ(state.at("scenes").size(), 2u);
    EXPECT_EQ(state.at("scenes")[0].at("pose"), (std::vector<float>(moved, moved + 9)));
    EXPECT_FALSE(state.at("scenes")[0].at("sent"));
    EXPECT_EQ(state.at("scenes")[1].at("name"), "Camera 2");
    EXPECT_TRUE(state.at("scenes")[1].at("sent"));
    // This counts calls of `SendScenes`, not scenes: one call sent two.
    EXPECT_EQ(state.at("scenesSent"), 1);
    EXPECT_EQ(state.at("scenesProjectFile"), "/projects/house.pln");
}

TEST_F(StandinSessionTest, CameraLightsModesAndPassesAreRecorded) {
    const renderer::Session s = lib().CreateSession();
    const float pose[9] = {-100, 200, 300, -300, 400, 0, 0, 0, 1};
    lib().SendCameraTransformFov(s, pose, 60.0f);
    // The second camera does not overwrite the first; both stay in the history in the order sent.
    lib().SendCameraTransformFov(s, pose, 35.5f);
    lib().SendLightsDataXml(s, u"/projects/house.pln", u"<Root><LightGroup/></Root>");
    EXPECT_EQ(lib().VexaProcessedSyncConnect(s), 0);
    EXPECT_TRUE(session(s).at("connected"));
    lib().VexaSendProcessed(s);
    lib().VexaSendProcessed(s);
    lib().DisConnect(s);
    lib().ExportStart(s);
    EXPECT_TRUE(session(s).at("exportMode"));

    // This snapshot is taken after the disconnect: `connected` is false again, while the counts of
    // connects and processed passes remain.
    const auto state = session(s);
    ASSERT_EQ(state.at("cameraHistory").size(), 2u);
    EXPECT_EQ(state.at("cameraHistory")[1].at("fov"), 35.5f);
    EXPECT_EQ(state.at("cameraHistory")[0].at("pose"), (std::vector<float>(pose, pose + 9)));
    EXPECT_EQ(state.at("lights").at("xml"), "<Root><LightGroup/></Root>");
    EXPECT_EQ(state.at("lights").at("projectFile"), "/projects/house.pln");
    EXPECT_FALSE(state.at("connected"));
    EXPECT_EQ(state.at("connectCount"), 1);
    EXPECT_EQ(state.at("processedPasses"), 2);

    lib().ExportEnd(s);
    EXPECT_FALSE(session(s).at("exportMode"));
}

TEST_F(StandinSessionTest, DestroyedSessionDropsNodesStillBeingBuilt) {
    const renderer::Session s = lib().CreateSession();
    lib().MaxBeginNode(s, u"Half", renderer_test::kIdentity, true);
    // The session goes away while its node is open. The late end must not bring the node into the
    // scene, and the state stays readable through the old handle, marked destroyed.
    lib().DestroySession(s);
    lib().VexaEndNode(s);
    const auto state = session(s);
    EXPECT_TRUE(state.at("destroyed"));
    EXPECT_TRUE(state.at("openNodes").empty());
    EXPECT_TRUE(state.at("nodes").empty());
}

} // namespace
