// Strict mode: the host takes the add-on's calls on its main thread only. Off it, every slot but
// postToMainThread is refused with an error line naming the call and the thread; reading a model that
// was exported on the main thread stays open to any thread.

#include "host_test_support.hpp"
#include "support/TempFolder.hpp"

#include "sim/CommandLine.hpp"

#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <thread>

namespace {

using host_test::FixtureHost;

// Runs the call on a fresh thread and joins it before returning. The result is therefore complete
// when it is read, and a lambda may capture the caller's locals by reference. Nothing catches
// inside the thread, so an exception leaving the call would end the test process.
GSErrCode onWorker(const std::function<GSErrCode()>& call) {
    GSErrCode result = NoError;
    std::thread worker([&] { result = call(); });
    worker.join();
    return result;
}

// One call of each slot; a strict host refuses them before it looks at the arguments.
std::map<std::string, std::function<GSErrCode(const HostFunctionTable&)>> slotCalls() {
    // The keys must be spelled as sim::functionSlotNames() spells them: the test compares the two
    // sets, then expects each key at the start of the error line. The null arguments are there for
    // refused calls only, so these entries are not meant to be run on the main thread.
    return {
        {"registerMenu", [](const HostFunctionTable& t) { return t.registerMenu(nullptr); }},
        {"installMenuHandler",
         [](const HostFunctionTable& t) { return t.installMenuHandler(32001, nullptr); }},
        {"getMenuItemFlags", [](const HostFunctionTable& t) { return t.getMenuItemFlags(nullptr, nullptr); }},
        {"setMenuItemFlags", [](const HostFunctionTable& t) { return t.setMenuItemFlags(nullptr, 0); }},
        {"callCommand", [](const HostFunctionTable& t) { return t.callCommand(nullptr, nullptr, nullptr); }},
        {"installProjectEventHandler",
         [](const HostFunctionTable& t) { return t.installProjectEventHandler(0, nullptr); }},
        {"reportNewElements", [](const HostFunctionTable& t) { return t.reportNewElements(nullptr); }},
        {"installElementObserver",
         [](const HostFunctionTable& t) { return t.installElementObserver(nullptr); }},
        {"attachElementObserver",
         [](const HostFunctionTable& t) { return t.attachElementObserver(nullptr, 0); }},
        {"registerAttributeEventHandler",
         [](const HostFunctionTable& t) { return t.registerAttributeEventHandler(nullptr, nullptr); }},
        {"registerAttributeFolderEventHandler",
         [](const HostFunctionTable& t) { return t.registerAttributeFolderEventHandler(nullptr, nullptr); }},
        {"unregisterEventHandler",
         [](const HostFunctionTable& t) { return t.unregisterEventHandler(nullptr); }},
        {"getCurrentWindow", [](const HostFunctionTable& t) { return t.getCurrentWindow(nullptr); }},
        {"getProjectInfo", [](const HostFunctionTable& t) { return t.getProjectInfo(nullptr); }},
        {"getElementList", [](const HostFunctionTable& t) { return t.getElementList(1, nullptr); }},
        {"getElement", [](const HostFunctionTable& t) { return t.getElement(nullptr); }},
        {"getCurrentSight", [](const HostFunctionTable& t) { return t.getCurrentSight(nullptr); }},
        {"getAttributeReader", [](const HostFunctionTable& t) { return t.getAttributeReader(nullptr); }},
        {"exportModel", [](const HostFunctionTable& t) { return t.exportModel(nullptr, nullptr, nullptr); }},
        {"progressWindow",
         [](const HostFunctionTable& t) { return t.progressWindow(Progress_IsCanceled, nullptr); }},
    };
}

// start() without options has to give a strict host for this test. The table of calls is checked
// for completeness first, then each call is made from a worker.
TEST_F(FixtureHost, EverySlotButPostingATaskIsRefusedOffTheMainThread) {
    start();
    const auto calls = slotCalls();
    std::set<std::string> guarded;
    for (const std::string& slot : sim::functionSlotNames()) {
        if (slot != "postToMainThread") {
            guarded.insert(slot);
        }
    }
    std::set<std::string> covered;
    for (const auto& [slot, call] : calls) {
        covered.insert(slot);
    }
    // The comparison works in both directions: a slot without a call here fails, and so does a
    // call whose slot is gone from the table. Being an ASSERT, it stops the test before an
    // incomplete table is run.
    ASSERT_EQ(covered, guarded) << "every slot of the table has a case here";

    for (const auto& [slot, call] : calls) {
        SCOPED_TRACE(slot);
        // The transcript keeps growing over the loop, so each pass looks only at the lines added
        // after this mark. Without it the second slot would already find two errors.
        const std::size_t mark = host->transcript().size();
        // The init-capture turns the structured binding into an ordinary reference, because before
        // C++20 a lambda cannot capture a binding by name.
        EXPECT_EQ(onWorker([&, &call = call] { return call(host->functionTable()); }), APIERR_GENERAL);
        const std::vector<std::string> errors = host->transcript().texts(sim::LineKind::Error, mark);
        // Exactly one line per refused call; the ASSERT also protects the errors[0] accesses
        // below.
        ASSERT_EQ(errors.size(), 1u);
        // rfind with position 0 can match only at the very start, so this is a "starts with" test.
        EXPECT_EQ(errors[0].rfind(slot + " called on thread ", 0), 0u) << errors[0];
        EXPECT_NE(errors[0].find("(tid "), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find("not the host's main thread: refused"), std::string::npos) << errors[0];
    }
    // A worker still reaches the main thread by posting a task.
    const std::size_t mark = host->transcript().size();
    bool ran = false;
    EXPECT_EQ(onWorker([&] { return host->functionTable().postToMainThread([&] { ran = true; }); }), NoError);
    // The worker has already been joined here, so the task runs without its poster. It writes to
    // ran through a reference, which is why ran must stay in scope until the pump is over.
    host->pump();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(host->transcript().texts(sim::LineKind::Error, mark).empty());
}

TEST_F(FixtureHost, AWorkerOfTheAddOnIsAnsweredOnlyByALenientHost) {
    struct Case {
        bool strict;
        // Text looked for in the fixture's journal. The closing semicolon belongs to it, so the
        // whole result code has to match.
        const char* journal;
        std::size_t errors;
    };
    const Case cases[] = {
        {true, "worker getCurrentWindow 0x81060001;", 1},
        {false, "worker getCurrentWindow 0x00000000;", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strict ? "strict" : "not strict");
        sim::HostOptions options;
        options.strict = c.strict;
        start(options);
        host->runMenuCommand("Probe From Worker");
        // Counts the errors since this host was made, so it needs a new host for each case. It is
        // read before report(), which runs another menu command.
        EXPECT_EQ(errorCount(), c.errors);
        EXPECT_NE(report().find(c.journal), std::string::npos);
        // Destroys this host before the next one is built. start() alone would construct the new
        // host first and drop the old one only on assignment, so two would be alive for a moment.
        host.reset();
    }
}

TEST_F(FixtureHost, AStrictHostRefusesABackgroundExportThatReadsTheHostItself) {
    start();
    host->runMenuCommand("Background Export");
    // The worker's outcome arrives as an alert, so the host is pumped until there is one; the
    // checks below rely on the worker having finished its passes.
    ASSERT_TRUE(host->pumpUntil([&] { return !alerts().empty(); }));
    EXPECT_EQ(alerts(),
              std::vector<std::string>{"Background: 0 exports, 0 elements, highest generation id 0"});
    const std::vector<std::string> errors = host->transcript().texts(sim::LineKind::Error);
    // Each of the 50 passes stops at its first call, getCurrentSight. That is why the alert
    // reports 0 exports and no other slot's name turns up among the errors.
    EXPECT_EQ(errors.size(), 50u) << "one refused call per pass of the worker";
    for (const std::string& error : errors) {
        EXPECT_EQ(error.rfind("getCurrentSight called on thread ", 0), 0u) << error;
    }
}

TEST_F(FixtureHost, AModelExportedOnTheMainThreadIsReadByManyThreads) {
    start();
    EXPECT_EQ(host->runMenuCommand("Parallel Read"), NoError);
    EXPECT_EQ(errorCount(), 0u) << host->transcript().str();
    // The three elements are the two walls and the slab of makeScene(), with generation ids 3, 5
    // and 2, so the highest is 5. The cameras are not counted.
    EXPECT_NE(report().find("parallel read 3 element(s), highest generation id 5;"), std::string::npos);
}

TEST(HostStrictCommandLine, NoStrictLetsWorkersCallTheHost) {
    test_support::TempFolder dir;
    const auto scene = dir.write("project.json", R"({"elements": []})");
    // The probe stands on the script's first line, which is where the error's "script.txt:1:"
    // comes from. Together with the echo it makes the two steps counted in the lenient run.
    const auto script = dir.write("script.txt", "menu \"Probe From Worker\"\necho \"after\"\n");
    const std::vector<std::string> args = {"--scene",       scene.string(), "--script",
                                           script.string(), "--addon",      host_test::fixtureModule(),
                                           "--quiet"};
    std::ostringstream out, err;
    // The refused call alone turns the exit status to 1; the same arguments plus --no-strict give
    // 0 below.
    EXPECT_EQ(sim::runCommandLine(args, out, err), 1);
    EXPECT_NE(err.str().find("script.txt:1: getCurrentWindow called on thread "), std::string::npos)
        << err.str();

    std::vector<std::string> lenient = args;
    lenient.push_back("--no-strict");
    // Both streams are used again, so they are emptied to keep the first run's output out of the
    // second run's checks.
    out.str({});
    err.str({});
    EXPECT_EQ(sim::runCommandLine(lenient, out, err), 0) << err.str();
    EXPECT_NE(out.str().find("passed, 2 step(s)"), std::string::npos) << out.str();
}

} // namespace

namespace {

// Overrides nothing, since the test needs only an object whose attachment can be counted.
struct NullObserver : Modeler::ISightObserver {};

} // namespace

TEST_F(FixtureHost, TheThreeDViewIsUsedOnTheMainThreadOnly) {
    for (const bool strict : {true, false}) {
        SCOPED_TRACE(strict ? "strict" : "lenient");
        // Does nothing on the first pass; on the second it removes the strict host before start()
        // builds the lenient one.
        host.reset();
        sim::HostOptions options;
        options.strict = strict;
        start(options);
        Modeler::SightPtr sight;
        // Fetched on the main thread, where a strict host answers too, so the only call under test
        // off the thread is Attach.
        ASSERT_EQ(host->functionTable().getCurrentSight(&sight), NoError);
        NullObserver observer;
        const std::size_t mark = host->transcript().size();
        onWorker([&] {
            // The lambda returns NoError merely to fit onWorker. A refusal shows in the observer
            // count and the error line, not in a result code.
            sight->Attach(observer);
            return NoError;
        });
        const std::vector<std::string> errors = host->transcript().texts(sim::LineKind::Error, mark);
        EXPECT_EQ(sight->ObserverCount(), strict ? 0u : 1u);
        ASSERT_EQ(errors.size(), strict ? 1u : 0u);
        if (strict) {
            EXPECT_EQ(errors[0].rfind("Modeler::Sight::Attach called on thread ", 0), 0u) << errors[0];
        }
        // The observer is destroyed before sight at the end of the pass, so it must not stay
        // attached. In the strict pass it was never attached, and the count simply remains 0.
        sight->Detach(observer); // on the main thread: always taken
        EXPECT_EQ(sight->ObserverCount(), 0u);
    }
}
