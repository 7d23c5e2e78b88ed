// The add-on protocol as the simulated host plays it: loading, the entry points and their order, the
// function table, unloading; through a real module file and through an add-on linked into the process.

#include "host_test_support.hpp"
#include "support/TempFolder.hpp"

#include "RS.hpp"
#include "sim/AddOnModule.hpp"

#include <string>
#include <vector>

namespace {

using host_test::FixtureHost;
using host_test::makeScene;

// Index of the first transcript line containing `text` (any kind); fails the test when there is none.
std::size_t lineOf(const sim::Host& host, const std::string& text) {
    // Works on a copy of the lines as they are now; the returned index is meant for comparing the
    // order of two events.
    const std::vector<sim::TranscriptLine> lines = host.transcript().lines();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].text.find(text) != std::string::npos) {
            return i;
        }
    }
    ADD_FAILURE() << "no transcript line with " << text << "\n" << host.transcript().str();
    // The size is larger than any valid index, so a missing line on the left of an EXPECT_LT fails
    // that comparison too. On the right it would pass, but the failure added above has already
    // marked the test.
    return lines.size();
}

TEST(HostProtocol, LoadsTheModuleCallsTheEntryPointsInOrderAndUnloadsIt) {
    sim::Host host(makeScene());
    host.load(host_test::fixtureModule());
    // The fixture answers an error (or declines) when an entry point comes out of order.
    const sim::EntryPointResults& entries = host.entryPoints();
    EXPECT_EQ(entries.checkEnvironment, 2);
    EXPECT_EQ(entries.registerInterface, NoError);
    EXPECT_EQ(entries.initialize, NoError);
    // Read by the fixture from its own string list through the resource handle the host gave it.
    EXPECT_EQ(entries.name, "Fixture Add-On");
    EXPECT_EQ(entries.description, "Exercises the simulated host");
    host.openProject();

    // The project is still open here. Quitting has to close it first, which is why APINotify_Close
    // is expected before APINotify_Quit below.
    host.quit();
    EXPECT_FALSE(host.hasAddOn());
    // The results stay readable after the add-on is gone, and freeData is filled in only by the
    // quit.
    EXPECT_EQ(host.entryPoints().freeData, NoError)
        << "the fixture did not see the quit event before FreeData";
    // The comparisons form a chain, each step before the next, so together they fix the whole
    // order from the first entry point to FreeData.
    EXPECT_LT(lineOf(host, "CheckAddOnEnvironment"), lineOf(host, "RegisterAddOnInterface"));
    EXPECT_LT(lineOf(host, "RegisterAddOnInterface"), lineOf(host, "Initialize"));
    EXPECT_LT(lineOf(host, "Initialize"), lineOf(host, "APINotify_Close"));
    EXPECT_LT(lineOf(host, "APINotify_Close"), lineOf(host, "APINotify_Quit"));
    EXPECT_LT(lineOf(host, "APINotify_Quit"), lineOf(host, "FreeData"));
    // The palette goes in FreeData, before the module is unloaded.
    EXPECT_LT(lineOf(host, "APINotify_Quit"), lineOf(host, "\"Fixture palette\" hidden"));
    EXPECT_LT(lineOf(host, "\"Fixture palette\" hidden"), lineOf(host, "unloaded"));
    EXPECT_FALSE(host.transcript().contains(sim::LineKind::Error, "still exists"));
    EXPECT_FALSE(host.transcript().contains(sim::LineKind::AddOn, "resident"));
    EXPECT_TRUE(host.visiblePalettes().empty());
}

TEST(HostProtocol, EntryPointsAnswerTheGeneralErrorBeforeTheTableArrives) {
    // The module is loaded without a host, and nothing here hands it a function table. That is the
    // state in which each entry point must return an error instead of calling through the table.
    sim::AddOnModule module = sim::AddOnModule::load(host_test::fixtureModule());
    API_ExportedFuncs funcs;
    module.getExportedFuncAddrs()(&funcs);
    // The tag and the version are available before the table arrives, so a host can judge a module
    // by them without running its entry points.
    EXPECT_EQ(funcs.protocolTag, API_ProtocolTag);
    EXPECT_EQ(funcs.hostVersion, API_HostVersion);
    API_EnvirParams envir;
    EXPECT_EQ(funcs.checkEnvironment(&envir), APIERR_GENERAL);
    EXPECT_EQ(funcs.registerInterface(), APIERR_GENERAL);
    EXPECT_EQ(funcs.initialize(), APIERR_GENERAL);
    EXPECT_EQ(funcs.freeData(), APIERR_GENERAL);
    // A failed environment check must leave the caller's record unfilled.
    EXPECT_TRUE(envir.addOnInfo.name.IsEmpty());
}

TEST_F(FixtureHost, AnEmptyTableSlotAnswersMissingFunction) {
    sim::HostOptions options;
    // Slots are emptied by name. The add-on still loads and runs; only calls through this slot get
    // the error code.
    options.emptySlots = {"getElementList"};
    start(options);
    host->runMenuCommand("Probe Slots");
    const std::string journal = report();
    EXPECT_NE(journal.find("getElementList 0x81060387 0 wall(s)"), std::string::npos) << journal;
    // A neighbouring slot still answers normally, so only the named one was emptied.
    EXPECT_NE(journal.find("getCurrentWindow 0x00000000 kind 4"), std::string::npos) << journal;
    // Opening the project could not list the walls to observe.
    EXPECT_NE(journal.find("open 0;"), std::string::npos) << journal;
}

TEST(HostProtocol, AnUnknownSlotNameIsRefusedBeforeAnythingRuns) {
    sim::HostOptions options;
    // One letter more than the real slot name. If it were accepted, getElementList would stay
    // filled and nobody would notice.
    options.emptySlots = {"getElementLists"};
    sim::Host host(makeScene(), options);
    EXPECT_THROW(host.load(host_test::fixtureModule()), sim::HostError);
    EXPECT_FALSE(host.hasAddOn());
    EXPECT_FALSE(host.transcript().contains(sim::LineKind::AddOn, "CheckAddOnEnvironment"));
}

TEST(HostProtocol, ReadsTheResourceSectionOfTheModule) {
    // The resources are read from the file itself; no host is needed and no entry point is called.
    const std::vector<std::string> documents = sim::readResourceSection(host_test::fixtureModule());
    ASSERT_EQ(documents.size(), 1u);
    const RS::ModuleResources resources = RS::parseModuleResources(documents.front());
    EXPECT_EQ(resources.stringLists.at(100).at(1), GS::UniString("Fixture Add-On"));
    EXPECT_TRUE(resources.dialogs.at(32060).palette);
}

TEST(HostProtocol, RefusesFilesThatAreNoModules) {
    test_support::TempFolder dir;
    // The name looks like a module's, so it is the content that gets the file refused. A missing
    // file gives the same exception type.
    const auto text = dir.write("notes.apx", "just text, no ELF header");
    EXPECT_THROW(sim::readResourceSection(text), sim::HostError);
    EXPECT_THROW(sim::readResourceSection(dir.path() / "missing.apx"), sim::HostError);
    sim::Host host(makeScene());
    EXPECT_THROW(host.load(text), sim::HostError);
    // A failed load must leave the host without an add-on, not with a half-loaded one.
    EXPECT_FALSE(host.hasAddOn());
}

// ---------------------------------------------------------------- an add-on linked into the process

namespace linked {

// The entry points are plain functions without a context argument, so what they record and answer
// has to live in these variables. They outlast a test, which is why each test that attaches this
// add-on calls reset first.
std::vector<std::string> calls;
HostFunctionTable table;
API_ExportedFuncs exports;
std::int32_t environmentAnswer = 2;

// Reads the name through ownResModule of the imported table, so it works only after setImported
// has run. The answer is set by the test: 2 lets the add-on load, 0 declines.
std::int32_t check(API_EnvirParams* envir) {
    calls.push_back("check");
    RSGetIndString(&envir->addOnInfo.name, 1, 1, table.ownResModule);
    return environmentAnswer;
}
GSErrCode registerInterface() {
    calls.push_back("register");
    // The 2 is the string list built in module(), which holds the menu title and its command.
    const API_MenuRegistration reg{2, 32, 0, 0};
    return table.registerMenu(&reg);
}
GSErrCode initialize() {
    calls.push_back("initialize");
    return NoError;
}
GSErrCode freeData() {
    calls.push_back("free");
    return NoError;
}
// Hands out whatever reset stored last, which is how a test can present a wrong tag or version.
void getExported(API_ExportedFuncs* funcs) {
    *funcs = exports;
}
// Takes a copy of the whole table, so a test can still call its entries after the host has let the
// add-on go.
void setImported(const HostFunctionTable* t) {
    calls.push_back("table");
    table = *t;
}

// Has to run before the module is attached. It leaves the table alone, since setImported
// overwrites that before check reads it.
void reset(std::uint32_t tag, std::uint32_t version, std::int32_t answer) {
    calls.clear();
    exports = API_ExportedFuncs{tag, check, registerInterface, initialize, freeData, version};
    environmentAnswer = answer;
}

// Supplies the resources directly, as there is no module file to read them from. List 1 is the
// name that check fetches; list 2 is the menu that registerInterface registers.
sim::AddOnModule module() {
    RS::ModuleResources resources;
    resources.stringLists[1] = {GS::UniString("Linked Add-On")};
    resources.stringLists[2] = {GS::UniString("Linked"), GS::UniString("Linked Command^E3^1")};
    return sim::AddOnModule::linked("linked add-on", getExported, setImported, resources);
}

} // namespace linked

TEST(HostProtocol, AttachesAnAddOnLinkedIntoTheProcess) {
    linked::reset(API_ProtocolTag, API_HostVersion, 2);
    sim::Host host(makeScene());
    host.attach(linked::module());
    // The table must come first because check and registerInterface already use it.
    EXPECT_EQ(linked::calls, (std::vector<std::string>{"table", "check", "register", "initialize"}));
    EXPECT_EQ(host.entryPoints().name, "Linked Add-On");
    // The item's text is "Linked Command^E3^1", so the lookup ignores case and the part from the
    // first ^ on.
    EXPECT_EQ(host.menuItem("linked command").listId, 2);
    host.quit();
    EXPECT_EQ(linked::calls.back(), "free");
    // The table's entries no longer reach a host once the add-on is gone.
    const API_MenuRegistration reg{2, 32, 0, 0};
    EXPECT_EQ(linked::table.registerMenu(&reg), APIERR_GENERAL);
}

TEST(HostProtocol, RefusesModulesOfAnotherProtocolOrThatDecline) {
    struct Case {
        const char* name;
        std::uint32_t tag;
        std::uint32_t version;
        std::int32_t answer;
        std::vector<std::string> calls;
    };
    // The calls column shows how far the host gets. A wrong tag or version is noticed from the
    // exports alone, so not even the table is handed over. An add-on that declines has had the
    // table and check, but is neither registered nor freed.
    const Case cases[] = {
        {"wrong protocol tag", 0x1B0001, API_HostVersion, 2, {}},
        {"wrong host version", API_ProtocolTag, 27000, 2, {}},
        {"declines to load", API_ProtocolTag, API_HostVersion, 0, {"table", "check"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        linked::reset(c.tag, c.version, c.answer);
        sim::Host host(makeScene());
        EXPECT_THROW(host.attach(linked::module()), sim::HostError);
        EXPECT_FALSE(host.hasAddOn());
        // Checked after the exception, so that calls made while the host backs out would show up
        // as well.
        EXPECT_EQ(linked::calls, c.calls);
    }
}

TEST(HostProtocol, OneHostAtATime) {
    sim::Host host(makeScene());
    // The second constructor throws while the first host is alive. Tests that need several hosts
    // must therefore destroy one before making the next.
    EXPECT_THROW(sim::Host second{makeScene()}, sim::HostError);
}

} // namespace
