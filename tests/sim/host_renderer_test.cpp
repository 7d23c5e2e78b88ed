// The simulated host and the renderer stand-in: the stand-in's faults fail the step during which they
// happen, `renderer set` configures it, and the scenario checks read its sessions, passes and link state.

#include "standin_test_support.hpp"
#include "support/TempFolder.hpp"

#include "sim/Scenario.hpp"
#include "sim/ScenarioRunner.hpp"

#include <zip.h>

#include <filesystem>
#include <thread>

namespace {

using standin_test::buildNode;
using standin_test::standin;
using standin_test::StandinHost;
using standin_test::u16;

// The first two nodes are built by the tests. The third is only deleted or asked for as absent, so
// it must not add to a node count.
const std::string nodeA = "A0000000-0000-4000-8000-0000000000A1";
const std::string nodeB = "A0000000-0000-4000-8000-0000000000B2";
const std::string nodeC = "A0000000-0000-4000-8000-0000000000C3";

// Each script gets a new runner, and passes count as unchecked again with it. That lets one script
// after another check the same pass, which the case table further down relies on. Failed lines are
// counted from 1 within the script given here.
sim::ScenarioResult play(sim::Host& host, const std::string& script) {
    sim::ScenarioRunner runner(host);
    return runner.run(sim::parseScenario(script, "renderer.txt"));
}

TEST_F(StandinHost, RendererFaultsFailTheStepDuringWhichTheyAreSeen) {
    // The session is created but not connected, so adding a material to it is a fault. This first
    // one comes before the host starts and must not be held against it, even after a pump.
    const std::uint64_t session = standin().createSession();
    standin().addMaterial(session, u"Brick", u"<Material/>"); // before the host started: not its concern
    start();
    host->pump();
    EXPECT_EQ(errorCount(), 0u);

    // Content on a session that was never connected: the next step fails with the stand-in's words.
    standin().addMaterial(session, u"Glass", u"<Material/>");
    // The echo does nothing wrong itself. It fails because the fault was raised before it ended,
    // and a fault is charged to the step that is current when the host sees it.
    sim::ScenarioResult result = play(*host, "echo \"first\"\necho \"second\"");
    EXPECT_FALSE(result.passed);
    EXPECT_EQ(result.failedLine, 1);
    // The message is compared as a prefix that stops before the thread's id, which differs from
    // run to run.
    EXPECT_EQ(result.message.rfind("renderer: AddMaterial on session " + std::to_string(session) +
                                       ", which is neither connected nor exporting [notConnected, thread ",
                                   0),
              0u)
        << result.message;

    // A fault while the host waits fails the wait.
    std::thread late([&] {
        // The pause lets the wait step begin first, and its 2000 ms leave ample room for the fault
        // to fall inside it.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        standin().connect(session);
        // This one call breaks two rules. The result carries the message about the second connect,
        // and the overlapping pass is looked for in the transcript.
        standin().connect(session); // connected already, and its pass is still running
    });
    result = play(*host, "wait 2000\necho \"not reached\"");
    // Joined before anything is checked, so the thread is finished with the session and is not
    // destroyed while joinable.
    late.join();
    EXPECT_FALSE(result.passed);
    EXPECT_EQ(result.failedLine, 1);
    EXPECT_NE(result.message.find("VexaProcessedSyncConnect on session " + std::to_string(session) +
                                  ", which is connected already [alreadyConnected"),
              std::string::npos)
        << result.message;
    EXPECT_TRUE(host->transcript().contains(sim::LineKind::Error, "is still running [overlappingPasses"));
}

TEST_F(StandinHost, RendererSetConfiguresTheStandInOverItsFile) {
    test_support::TempFolder dir;
    // The file gives a render status and a version. The script below overrides the version and
    // leaves the status alone, so one key shows the layering and the other shows what is kept.
    const auto config = dir.write("standin.json", R"({"renderStatus": 1, "version": "2.0.0.1"})");
    ::setenv("VEXA_STANDIN_CONFIG", config.c_str(), 1);
    const auto marked = dir.path() / "Vexa Render";
    // This puts a renderer executable into a folder that the script does not list. The folder is
    // offered as the render path further down and must be refused in spite of the file in it.
    dir.write("Vexa Render/VexaRender.exe", "");
    start();
    const sim::ScenarioResult result = play(*host, R"(
renderer set version "3.1.0.7"
renderer set connect 8 0
renderer set install-folders "/opt/Vexa Render" "C:\\Vexa"
renderer set delay 0
)");
    ASSERT_TRUE(result.passed) << result.message;

    std::int32_t scratch = 0;
    EXPECT_EQ(standin().renderStatus(&scratch), 1) << "the file's keys stay where nothing overrides them";
    // The buffer starts out filled with NULs, so cutting at the first NUL gives the text written
    // even when it is much shorter than the 32 units.
    std::u16string version(32, u'\0');
    standin().renderVersion(version.data(), 32);
    EXPECT_EQ(version.substr(0, version.find(u'\0')), u"3.1.0.7");
    const std::uint64_t session = standin().createSession();
    // The two codes given to `renderer set connect` are answered in turn: 8 to this connect, 0 to
    // the next one.
    EXPECT_EQ(standin().connect(session), 8);
    standin().sendProcessed(session); // ends the pass of an updating connect
    EXPECT_EQ(standin().connect(standin().createSession()), 0);
    // The script listed this folder with a backslash, so the comparison has to treat both
    // separators alike.
    EXPECT_TRUE(standin().setRenderPath(u"C:/Vexa"));
    EXPECT_FALSE(standin().setRenderPath(marked.u16string().c_str())) << "exactly the folders given";

    // A list without folders replaces the earlier one; it does not leave it as it was. The path
    // refused below was in that earlier list.
    const sim::ScenarioResult none = play(*host, "renderer set install-folders");
    ASSERT_TRUE(none.passed) << none.message;
    EXPECT_FALSE(standin().setRenderPath(u"/opt/Vexa Render")) << "none given: no folder is accepted";
    ::unsetenv("VEXA_STANDIN_CONFIG");
}

// A pass as a live sync makes it: the material on the main thread, two nodes built on threads of
// their own, a node deleted, processed and disconnected.
std::uint64_t playPass() {
    const std::int32_t mode = 1;
    standin().setSyncMode(&mode);
    // The folder has to be among the accepted ones before the next call names it as the render
    // path.
    vexa_standin::setConfigJson(R"({"installationFolders": ["/opt/Vexa Render"]})");
    standin().setRenderPath(u"/opt/Vexa Render");
    const std::uint64_t session = standin().createSession();
    standin().connect(session);
    standin().addMaterial(session, u"Brick", u"<Material><Name>Brick</Name></Material>");
    // Each node has a thread of its own, but the first is joined before the second starts. So the
    // calls are made off the main thread and yet arrive in a fixed order, which the expected
    // messages depend on.
    std::thread first([&] { buildNode(session, nodeA); });
    first.join();
    std::thread second([&] { buildNode(session, nodeB); });
    second.join();
    // This node was not built in the session. The pass records the deletion all the same, and the
    // session still holds 2 nodes.
    standin().deleteNode(session, u16(nodeC).c_str());
    standin().sendProcessed(session);
    standin().disconnect(session);
    return session;
}

TEST_F(StandinHost, ChecksOfTheRenderersStateSayWhatTheyFound) {
    // The pass is complete before the host starts. The scripts below only read it, so their order
    // does not matter.
    const std::uint64_t session = playPass();
    const std::string sessionText = "renderer session " + std::to_string(session);
    // The full description of the pass. The cases vary it by one item at a time, or append further
    // checks to it.
    const std::string full = "expect-pass material Brick, node " + nodeA + ", node " + nodeB + ", delete " +
                             nodeC + ", processed, disconnect";
    struct Case {
        std::string script;
        std::string failure; // empty: the script passes
    };
    // Checking a pass uses it up within one script: after the full description, `expect-passes 0`
    // holds, and the same description a second time finds no newer pass. On its own,
    // `expect-passes 1` holds because nothing has been checked yet. A render path may end in a
    // slash and still match.
    const std::vector<Case> cases = {
        {full, ""},
        // Nodes are built in parallel: a run of nodes is a set, in any case of their GUIDs.
        {"expect-pass material Brick, node a0000000-0000-4000-8000-0000000000b2, node " + nodeA +
             ", delete " + nodeC + ", processed, disconnect",
         ""},
        {"expect-pass material Brick, node " + nodeA + ", delete " + nodeC + ", processed, disconnect",
         "(unexpected node(s) " + nodeB + ")"},
        {"expect-pass material Brick, node " + nodeA + ", node " + nodeB + ", delete " + nodeC +
             ", processed",
         "(it goes on with disconnect)"},
        {"expect-pass material Glass, node " + nodeA + ", node " + nodeB + ", delete " + nodeC +
             ", processed, disconnect",
         "was: material \"Brick\", node " + nodeA},
        {"expect-pass empty", "expected the pass: empty (a refused connect); the newest pass (session " +
                                  std::to_string(session) + ", connect answered 0) was: material \"Brick\""},
        {full + "\nexpect-no-pass\nexpect-passes 0", ""},
        {full + "\n" + full, "no pass started since the last checked one"},
        {"expect-passes 1", ""},
        {"expect-no-pass", "expected 0 pass(es) since the last checked one, but 1 started: session " +
                               std::to_string(session) + " (connect answered 0)"},
        {"expect-pass-thread main AddMaterial MaxDeleteNode VexaSendProcessed DisConnect", ""},
        {"expect-pass-thread worker MaxBeginNode MaxAddTriangles VexaEndNode", ""},
        {"expect-pass-thread main MaxBeginNode", "but MaxBeginNode node " + nodeA + " on thread "},
        {"expect-pass-thread worker VexaBeginNode", "has no VexaBeginNode call"},
        {"expect-node " + nodeA + " present\nexpect-node " + nodeC + " absent\nexpect-nodes 2", ""},
        {"expect-node " + nodeB + " absent",
         "expected node " + nodeB + " absent in " + sessionText + ", but it is there (2 node(s))"},
        {"expect-nodes 3", "expected 3 node(s) in " + sessionText + ", but it holds 2"},
        {"expect-node " + nodeA + " present triangles 2 lists 1\nexpect-node " + nodeB + " present lists 1",
         ""},
        {"expect-node " + nodeA + " present triangles 3",
         "expected node " + nodeA + " in " + sessionText +
             " with 3 triangle(s), but it holds 2 triangle(s) in 1 list(s)"},
        {"expect-node " + nodeA + " present lists 2",
         "expected node " + nodeA + " in " + sessionText +
             " with 2 list(s), but it holds 2 triangle(s) in 1 list(s)"},
        {"expect-sync-mode 1\nexpect-render-path \"/opt/Vexa Render/\"", ""},
        {"expect-sync-mode 2", "expected sync mode 2, but it is 1"},
        {"expect-render-path /opt/Other",
         "expected the renderer path \"/opt/Other\", but it is \"/opt/Vexa Render\""},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const sim::ScenarioResult result = play(*host, c.script);
        // This works in both directions: a script that ought to fail but passes is caught here,
        // before its message is looked at.
        EXPECT_EQ(result.passed, c.failure.empty()) << result.message;
        if (!c.failure.empty()) {
            EXPECT_NE(result.message.find(c.failure), std::string::npos) << result.message;
        }
    }
}

// A node of two faces, each a list: a square of 4 m2 cut in two triangles, and a face of 6 m2 (a 2 m by
// 4 m rectangle with a 1 m by 2 m notch) fanned from a corner that does not see all of it, so that one
// triangle folds back over the others.
void buildFaces(std::uint64_t session, const std::string& guid) {
    static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Two triangles of three corners with x, y and z each, 18 numbers in all. Each triangle has
    // half of the 2 by 2 square, 2 m2.
    const std::vector<float> square{0, 0, 0, 2, 0, 0, 2, 2, 0, 0, 0, 0, 2, 2, 0, 0, 2, 0};
    // Corners (2,2) (1,2) (1,4) (0,4) (0,0) (2,0), fanned from (2,2).
    const std::vector<float> fan{2, 2, 0, 1, 2, 0, 1, 4, 0, 2, 2, 0, 1, 4, 0, 0, 4, 0,
                                 2, 2, 0, 0, 4, 0, 0, 0, 0, 2, 2, 0, 0, 0, 0, 2, 0, 0};
    standin().beginNode(session, u16(guid).c_str(), identity, true);
    standin().addTriangles(session, u"Brick", 2, square.data(), nullptr, nullptr, 0);
    // The count must fit the data: 4 triangles take 36 numbers. A second call makes a second list,
    // so the face can be checked apart from the square.
    standin().addTriangles(session, u"Brick", 4, fan.data(), nullptr, nullptr, 0);
    standin().endNode(session);
}

TEST_F(StandinHost, TheAreaCheckFindsFoldedFacesAndAreaThatIsNotThere) {
    const std::string folded = "A0000000-0000-4000-8000-0000000000F1";
    struct Case {
        bool keepTriangles;
        std::string script;
        std::string failure; // empty: the script passes
    };
    // For the folded node the counts and the area are right: 2 + 4 = 6 triangles, 2 lists, 4 + 6 =
    // 10 m2. That leaves the fold as the reason to fail. The last case repeats the first check
    // without kept corners, and then even a correct area cannot be confirmed.
    const std::vector<Case> cases = {
        {true, "expect-node " + nodeA + " present area 0", ""},
        {true, "expect-node " + nodeA + " present area 1",
         "expected the triangles of node " + nodeA + " in renderer session "},
        {true, "expect-node " + folded + " present triangles 6 lists 2 area 10",
         "but 1 of the 4 triangle(s) of its list 2 face against the others (a fold)"},
        {false, "expect-node " + nodeA + " present area 0", "but the renderer kept no corners of its list 1"},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // The order matters: the reset clears what the case before left behind, and the setting
        // must be in place before any triangles arrive.
        vexa_standin::reset();
        vexa_standin::setConfigJson(c.keepTriangles ? "{}" : R"({"keepTriangles": false})");
        const std::uint64_t session = standin().createSession();
        standin().connect(session);
        buildNode(session, nodeA);
        buildFaces(session, folded);
        // The pass has not been ended at this point. Node checks read what the session holds and
        // do not need a finished pass.
        const sim::ScenarioResult result = play(*host, c.script);
        EXPECT_EQ(result.passed, c.failure.empty()) << result.message;
        if (!c.failure.empty()) {
            EXPECT_NE(result.message.find(c.failure), std::string::npos) << result.message;
        }
    }
}

TEST_F(StandinHost, ARefusedConnectIsAnEmptyPass) {
    start();
    ASSERT_TRUE(play(*host, "renderer set connect 6").passed);
    standin().connect(standin().createSession());
    // A refused connect still counts as one pass, and `empty` uses it up like any other.
    EXPECT_TRUE(play(*host, "expect-passes 1\nexpect-pass empty\nexpect-no-pass").passed);
    // No processed call was made, yet the pass is over: a refused connect leaves nothing running
    // that a later connect could overlap.
    EXPECT_EQ(passes().at(0).at("running"), false);

    // The new script sees the same pass as unchecked again. It holds no items, so the very first
    // one expected is already missing.
    const sim::ScenarioResult result = play(*host, "expect-pass processed");
    EXPECT_FALSE(result.passed);
    EXPECT_NE(result.message.find("connect answered 6) was: nothing (it ends before processed)"),
              std::string::npos)
        << result.message;
}

TEST_F(StandinHost, NodeChecksNeedALiveSession) {
    const std::uint64_t session = standin().createSession();
    // With its session gone, the renderer has no nodes to count. The check for 0 nodes must fail
    // nevertheless, because a missing session is not the same as an empty one.
    standin().destroySession(session);
    start();
    const sim::ScenarioResult result = play(*host, "expect-nodes 0");
    EXPECT_FALSE(result.passed);
    EXPECT_NE(result.message.find("the renderer holds no session"), std::string::npos) << result.message;
}

TEST_F(StandinHost, ExpectFileTextComparesTheWholeFile) {
    test_support::TempFolder dir;
    const auto file = dir.write("note.txt", "Vexa\nRender\n");
    start();
    // The doubled backslash leaves \n as two characters in the script, and the scenario's own
    // quoting turns them into a line break.
    EXPECT_TRUE(play(*host, "expect-file-text \"" + file.string() + "\" \"Vexa\\nRender\\n\"").passed);
    // The beginning of the file is not enough. The message writes line breaks as \n, so that it
    // stays on one line.
    sim::ScenarioResult result = play(*host, "expect-file-text \"" + file.string() + "\" \"Vexa\"");
    EXPECT_FALSE(result.passed);
    EXPECT_NE(result.message.find("to hold \"Vexa\", but it holds \"Vexa\\nRender\\n\""), std::string::npos)
        << result.message;
    // A file that does not exist gets a message of its own instead of a comparison.
    result = play(*host, "expect-file-text \"" + (dir.path() / "absent.txt").string() + "\" \"\"");
    EXPECT_NE(result.message.find("but it cannot be read"), std::string::npos) << result.message;
}

TEST_F(StandinHost, ExpectArchiveComparesTheEntriesInOrder) {
    test_support::TempFolder dir;
    const auto file = dir.write("data.txt", "data");
    const std::filesystem::path archivePath = dir.path() / "package.vxa";
    int code = 0;
    zip_t* archive = zip_open(archivePath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(archive, nullptr);
    // libzip stores a folder entry with a slash at its end, which is why the script has to write
    // `textures/`.
    zip_dir_add(archive, "textures", 0);
    zip_file_add(archive, "info.json", zip_source_file(archive, file.c_str(), 0, 0), 0);
    // The archive is written, and data.txt read, at this call. Checking its answer keeps a failed
    // write from looking like a failed comparison below.
    ASSERT_EQ(zip_close(archive), 0);
    start();

    const std::string path = "\"" + archivePath.string() + "\"";
    EXPECT_TRUE(play(*host, "expect-archive " + path + " textures/ info.json").passed);
    // The same two entries the other way round must fail: their order in the archive counts.
    sim::ScenarioResult result = play(*host, "expect-archive " + path + " info.json textures/");
    EXPECT_FALSE(result.passed);
    EXPECT_NE(result.message.find(
                  "to hold \"info.json\", \"textures/\", but it holds \"textures/\", \"info.json\""),
              std::string::npos)
        << result.message;
    // Naming only a part of the entries fails as well.
    result = play(*host, "expect-archive " + path + " textures/");
    EXPECT_FALSE(result.passed);
    // This file exists but is plain text, so the failure comes from opening it as an archive and
    // not from a missing file.
    result = play(*host, "expect-archive \"" + file.string() + "\" info.json");
    EXPECT_NE(result.message.find("cannot be opened"), std::string::npos) << result.message;
}

} // namespace
