// The module's side of the add-on protocol: the exported record, the guarded entry points and every
// host call going through the copied function table.

#include "HostCalls.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Both functions are declared here by hand with C linkage, so the names and signatures must match
// the module's definitions. The tests play the host: they fetch the record of entry points with
// the first and hand over a table, or null to take it back, with the second.
extern "C" void GetExportedFuncAddrs(API_ExportedFuncs* funcs);
extern "C" void SetImportedFuncAddrs(const HostFunctionTable* table);

// ---------------------------------------------------------------- the add-on's entry points (recorded)

namespace {

// Holds one name per entry point that really ran, in call order. A refused call leaves no trace
// here, which is how the guard is told apart from an add-on function that merely returned an
// error.
std::vector<std::string> entryCalls;

// What a fake host slot saw.
struct HostLog {
    // Grows in step with progressRequests, one element each per call, so the same index in both
    // vectors describes the same progress call.
    std::vector<std::uint32_t> progressCodes;
    std::vector<API_ProgressRequest> progressRequests;
    // Answered to Progress_IsCanceled alone; a test sets it to APIERR_CANCEL to play a user who
    // cancels while the window is open.
    GSErrCode cancelAnswer = NoError;
    const Modeler::Sight* exportedSight = nullptr;
    ModelerAPI::Model* exportedModel = nullptr;
    Modeler::IAttributeReader* exportedReader = nullptr;
    API_MenuRegistration menu;
    std::u16string commandName;
    // Owns the handler until it is reset or the whole log is replaced, just as a real host would
    // own it after registration.
    std::unique_ptr<API_IAttributeEventHandler> attributeHandler;
};
// The fake slots are free functions with no context argument, so they can only report through a
// global. SetUp replaces it before each test.
HostLog hostLog;

} // namespace

// This function and the next three stand outside the unnamed namespace because they need external
// linkage: the module's guarded entry points call them by name. They take the add-on's place in
// this test program.
std::int32_t CheckAddOnEnvironment(API_EnvirParams* envir) {
    entryCalls.emplace_back("checkEnvironment");
    if (envir != nullptr) {
        // Writing into the caller's record lets the test see that its own envir object came
        // through the guard, not a substitute.
        envir->addOnInfo.name = GS::UniString("Protocol test");
    }
    return 7; // the environment check answers a value of its own, not an error code
}
GSErrCode RegisterAddOnInterface() {
    entryCalls.emplace_back("registerInterface");
    return NoError;
}
GSErrCode Initialize() {
    entryCalls.emplace_back("initialize");
    return NoError;
}
GSErrCode FreeData() {
    entryCalls.emplace_back("freeData");
    return NoError;
}

namespace {

// The request is copied, so a test can inspect it long after the caller's record is gone. It is
// dereferenced without a check and must not be null.
GSErrCode fakeProgress(std::uint32_t code, const API_ProgressRequest* request) {
    hostLog.progressCodes.push_back(code);
    hostLog.progressRequests.push_back(*request);
    return code == Progress_IsCanceled ? hostLog.cancelAnswer : NoError;
}

// Keeps bare addresses, because the test checks that the very same objects arrive. They belong to
// the test body and must not be followed once it has ended.
GSErrCode fakeExportModel(const Modeler::Sight* sight, ModelerAPI::Model* model,
                          Modeler::IAttributeReader* reader) {
    hostLog.exportedSight = sight;
    hostLog.exportedModel = model;
    hostLog.exportedReader = reader;
    return NoError;
}

GSErrCode fakeRegisterMenu(const API_MenuRegistration* reg) {
    hostLog.menu = *reg;
    return NoError;
}

// Runs the body before returning and hands its code back unchanged, so userData need only stay
// alive for the length of this call.
GSErrCode fakeCallCommand(const GS::UniString* name, APICommandBodyProc body, void* userData) {
    hostLog.commandName = name->ToU16String();
    return body(userData);
}

GSErrCode fakeGetCurrentWindow(API_WindowInfo* info) {
    info->typeID = APIWind_3DModelID;
    return NoError;
}

// The handler comes in by value, so ownership has already passed to the host when the call begins.
// The id gets a recognisable value to show that the output pointer reaches the caller's variable.
GSErrCode fakeRegisterAttributeHandler(std::unique_ptr<API_IAttributeEventHandler> handler, API_Guid* id) {
    hostLog.attributeHandler = std::move(handler);
    id->time_low = 0xA77;
    return NoError;
}

class CountingHandler : public API_IAttributeEventHandler {
public:
    explicit CountingHandler(int* destroyed) : destroyed(destroyed) {}
    // Makes the end of ownership visible: the counter rises at the moment the last owner lets go
    // of the handler.
    ~CountingHandler() override { ++*destroyed; }
    GS::UniString GetName() const override { return GS::UniString("counting"); }
    void SetNotifier(API_IEventNotifier&) override {}
    void OnCreated(const std::vector<API_Guid>&) override {}
    void OnModified(const std::vector<API_Guid>&) override {}
    void OnDeleted(const std::vector<API_Guid>&) override {}

private:
    // Points to a counter in the test body, so the handler must be destroyed before that local
    // goes out of scope.
    int* destroyed;
};

// Fills just the slots the tests need and leaves the others at their defaults. Filling
// getProjectInfo, postToMainThread or getMenuItemFlags here would break the test that needs them
// empty.
HostFunctionTable fakeTable() {
    HostFunctionTable table;
    table.ownResModule = 42;
    table.progressWindow = fakeProgress;
    table.exportModel = fakeExportModel;
    table.registerMenu = fakeRegisterMenu;
    table.callCommand = fakeCallCommand;
    table.getCurrentWindow = fakeGetCurrentWindow;
    table.registerAttributeEventHandler = fakeRegisterAttributeHandler;
    return table;
}

class ProtocolTest : public ::testing::Test {
protected:
    void SetUp() override {
        entryCalls.clear();
        hostLog = HostLog{};
        // The module's table outlives a single test, so it is dropped before the exported record
        // is fetched. Each test therefore starts without a table and hands one over itself if it
        // needs one.
        SetImportedFuncAddrs(nullptr);
        GetExportedFuncAddrs(&funcs);
    }
    void TearDown() override { SetImportedFuncAddrs(nullptr); }

    API_ExportedFuncs funcs;
};

TEST_F(ProtocolTest, ExportedRecordCarriesTagVersionAndEntryPointsInOrder) {
    EXPECT_EQ(funcs.protocolTag, 0x1C0001u);
    EXPECT_EQ(funcs.hostVersion, 28000u);
    // These are ASSERT checks because the pointers are called further down; a null one must end
    // the test rather than crash the program.
    ASSERT_NE(funcs.checkEnvironment, nullptr);
    ASSERT_NE(funcs.registerInterface, nullptr);
    ASSERT_NE(funcs.initialize, nullptr);
    ASSERT_NE(funcs.freeData, nullptr);

    const HostFunctionTable table = fakeTable();
    SetImportedFuncAddrs(&table);
    API_EnvirParams envir;
    // The 7 has to come back as it is, so the guard may not turn a nonzero answer into an error
    // code.
    EXPECT_EQ(funcs.checkEnvironment(&envir), 7);
    EXPECT_EQ(funcs.registerInterface(), NoError);
    EXPECT_EQ(funcs.initialize(), NoError);
    EXPECT_EQ(funcs.freeData(), NoError);
    // The last three functions all return NoError, so swapped pointers in the record would pass
    // the checks above. Only the recorded names show that each pointer leads to its own function.
    EXPECT_EQ(entryCalls,
              (std::vector<std::string>{"checkEnvironment", "registerInterface", "initialize", "freeData"}));
    EXPECT_EQ(envir.addOnInfo.name.ToUtf8(), "Protocol test");
}

TEST_F(ProtocolTest, EntryPointsAnswerGeneralErrorBeforeTheTableArrives) {
    API_EnvirParams envir;
    // APIERR_GENERAL in place of 7 shows that the guard answered and the add-on's function was not
    // run.
    EXPECT_EQ(funcs.checkEnvironment(&envir), APIERR_GENERAL);
    EXPECT_EQ(funcs.registerInterface(), APIERR_GENERAL);
    EXPECT_EQ(funcs.initialize(), APIERR_GENERAL);
    EXPECT_EQ(funcs.freeData(), APIERR_GENERAL);
    EXPECT_TRUE(entryCalls.empty());
    EXPECT_FALSE(Host::hasFunctionTable());
    EXPECT_EQ(Host::ownResModule(), InvalidResModule);

    // A table handed over and taken back again: the module is as before the hand-over.
    const HostFunctionTable table = fakeTable();
    SetImportedFuncAddrs(&table);
    EXPECT_EQ(funcs.initialize(), NoError);
    SetImportedFuncAddrs(nullptr);
    EXPECT_EQ(funcs.initialize(), APIERR_GENERAL);
    // Three initialize calls were made in all, but only the one between the two hand-overs got
    // through, hence one entry.
    EXPECT_EQ(entryCalls.size(), 1u);
}

TEST_F(ProtocolTest, CallsWithoutTableOrWithEmptySlotAnswerMissingFunctionAndLeaveOutputs) {
    API_WindowInfo info;
    // A value the fake would not write, so an output touched by the failed call would be noticed.
    info.typeID = -5;
    EXPECT_EQ(Host::getCurrentWindow(&info), APIERR_MISSINGFUNCTION);
    EXPECT_EQ(info.typeID, -5);

    const HostFunctionTable table = fakeTable(); // getProjectInfo, postToMainThread, ... are empty
    SetImportedFuncAddrs(&table);
    API_ProjectInfo project;
    EXPECT_EQ(Host::getProjectInfo(&project), APIERR_MISSINGFUNCTION);
    EXPECT_TRUE(project.untitled);
    bool ran = false;
    // Without a slot the work is refused, not run on the spot as a fallback; a caller must not
    // count on it having happened.
    EXPECT_EQ(Host::postToMainThread([&] { ran = true; }), APIERR_MISSINGFUNCTION);
    EXPECT_FALSE(ran);
    std::uint32_t flags = 99;
    EXPECT_EQ(Host::getMenuItemFlags(API_MenuItemRef{32500, 1}, &flags), APIERR_MISSINGFUNCTION);
    EXPECT_EQ(flags, 99u);

    // Filled slots are reached.
    EXPECT_EQ(Host::getCurrentWindow(&info), NoError);
    // info still held -5 from the refused call, so the new value can only come from the fake slot.
    EXPECT_EQ(info.typeID, APIWind_3DModelID);
    EXPECT_EQ(Host::ownResModule(), 42);
}

TEST_F(ProtocolTest, TheModuleKeepsItsOwnCopyOfTheTable) {
    HostFunctionTable table = fakeTable();
    SetImportedFuncAddrs(&table);
    // Clearing a slot and changing the module handle after the hand-over would show at once if the
    // module kept only the pointer: the call would answer APIERR_MISSINGFUNCTION and the handle
    // would read 7.
    table.getCurrentWindow = nullptr; // the host's own table changes afterwards
    table.ownResModule = 7;
    API_WindowInfo info;
    EXPECT_EQ(Host::getCurrentWindow(&info), NoError);
    EXPECT_EQ(Host::ownResModule(), 42);
}

TEST_F(ProtocolTest, CommandBodyRunsInsideTheHostCallAndItsResultComesBack) {
    const HostFunctionTable table = fakeTable();
    SetImportedFuncAddrs(&table);
    int runs = 0;
    // The lambda's code travels back through the body function, the fake slot and
    // Host::callCommand. APIERR_CANCEL is used because a default NoError could hide a lost result.
    EXPECT_EQ(Host::callCommand(GS::UniString("Sync Once"),
                                [&] {
                                    ++runs;
                                    return APIERR_CANCEL;
                                }),
              APIERR_CANCEL);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(hostLog.commandName, u"Sync Once");
}

TEST_F(ProtocolTest, MenuRegistrationFillsTheHostRecord) {
    const HostFunctionTable table = fakeTable();
    SetImportedFuncAddrs(&table);
    // The two resource ids differ, so swapping them on the way into the record would fail the
    // checks below.
    EXPECT_EQ(Host::registerMenu(32505, 32500, 0, MenuFlag_SeparatorBefore), NoError);
    EXPECT_EQ(hostLog.menu.menuStrResID, 32505);
    EXPECT_EQ(hostLog.menu.promptStrResID, 32500);
    EXPECT_EQ(hostLog.menu.menuPosCode, 0);
    EXPECT_EQ(hostLog.menu.menuFlags, MenuFlag_SeparatorBefore);
}

TEST_F(ProtocolTest, ProgressOperationsSendTheFourLetterRequests) {
    const HostFunctionTable table = fakeTable();
    SetImportedFuncAddrs(&table);
    EXPECT_EQ(openProgressWindow(GS::UniString("Export"), 3, 5), NoError);
    EXPECT_EQ(startProgressPhase(GS::UniString("Exporting Mesh..."), 120, true), NoError);
    EXPECT_EQ(setProgressValue(17), NoError);
    EXPECT_EQ(isProgressCanceled(), NoError);
    // The same query is repeated with another host answer, which shows that the result is asked
    // for anew and not remembered from the first call.
    hostLog.cancelAnswer = APIERR_CANCEL;
    EXPECT_EQ(isProgressCanceled(), APIERR_CANCEL);
    EXPECT_EQ(closeProgressWindow(), NoError);

    // Six codes for six calls: the cancel query was made twice, so its code appears twice, and no
    // operation sends an extra request.
    const std::vector<std::uint32_t> expected{FourCC("IPWD"), FourCC("SPRP"), FourCC("SPRV"),
                                              FourCC("CANC"), FourCC("CANC"), FourCC("CPWD")};
    EXPECT_EQ(hostLog.progressCodes, expected);
    const auto& open = hostLog.progressRequests[0];
    EXPECT_EQ(open.text.ToUtf8(), "Export");
    // The number field is shared by the operations: here it carries the 3 given on opening, in the
    // next request the 120 of the phase, and in the third the progress value 17.
    EXPECT_EQ(open.number, 3);
    EXPECT_EQ(open.flags, 5);
    const auto& phase = hostLog.progressRequests[1];
    EXPECT_EQ(phase.text.ToUtf8(), "Exporting Mesh...");
    EXPECT_EQ(phase.number, 120);
    EXPECT_TRUE(phase.showPercent);
    EXPECT_EQ(hostLog.progressRequests[2].number, 17);
}

TEST_F(ProtocolTest, ModelExportAndHandlerRegistrationGoThroughTheTable) {
    Modeler::Sight sight;
    ModelerAPI::Model model;
    int destroyed = 0;
    EXPECT_EQ(EXPGetModel(sight, &model, nullptr), APIERR_MISSINGFUNCTION);
    API_Guid id;
    // Without a host slot the handler is not kept by anyone.
    EXPECT_EQ(Host::registerAttributeEventHandler(std::make_unique<CountingHandler>(&destroyed), &id),
              APIERR_MISSINGFUNCTION);
    // The count is already 1 when the call returns, so the refused handler was freed inside it and
    // not leaked.
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(id, APINULLGuid);

    const HostFunctionTable table = fakeTable();
    SetImportedFuncAddrs(&table);
    EXPECT_EQ(EXPGetModel(sight, &model, nullptr), NoError);
    // The sight goes in by reference and must reach the slot as the address of the same object,
    // not of a copy.
    EXPECT_EQ(hostLog.exportedSight, &sight);
    EXPECT_EQ(hostLog.exportedModel, &model);
    EXPECT_EQ(Host::registerAttributeEventHandler(std::make_unique<CountingHandler>(&destroyed), &id),
              NoError);
    EXPECT_EQ(id.time_low, 0xA77u);
    ASSERT_NE(hostLog.attributeHandler, nullptr);
    EXPECT_EQ(destroyed, 1); // owned by the host now
    // Releases the handler while the destroyed counter still exists; left to the next SetUp, its
    // destructor would write to a dead local.
    hostLog.attributeHandler.reset();
    EXPECT_EQ(destroyed, 2);
}

} // namespace
