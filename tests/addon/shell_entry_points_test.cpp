// The four entry points as the host calls them: order and results, the protocol's answer before the
// function table arrives, missing host functions, the entry traces in the log, and the project-event
// handler's trace line.

#include "logging_support.hpp"
#include "renderer/RendererLibrary.hpp"
#include "shell_host_support.hpp"
#include "support/TempFolder.hpp"
#include "support/files.hpp"
#include "util/Log.hpp"
#include "util/logging.hpp"
#include "util/platform.hpp"
#include "vexac/ProjectEventNames.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using shelltest::LogLine;

// Runs the linked add-on in the simulated host with the renderer stand-in's log folder in a temporary
// folder and "AC_LOG_LEVEL" as given.
class AddOnInHost : public ::testing::Test {
protected:
    AddOnInHost()
        : folder("shell"), standin("VEXA_STANDIN_CONFIG", config().string()),
          previous(spdlog::default_logger()) {
        test_support::writeFile(config(), R"({"logFolder": ")" + logs().string() + R"("})");
    }
    ~AddOnInHost() override {
        host.reset(); // quits the add-on while its log is still the default
        spdlog::set_default_logger(previous);
    }

    fs::path config() const { return folder.path() / "standin.json"; }
    fs::path logs() const { return folder.path() / "logs"; }

    void start(const std::optional<std::string>& level, sim::HostOptions options = {}) {
        shelltest::ScopedEnv logLevel(util::kLogLevelVariable, level);
        host = std::make_unique<sim::Host>(shelltest::savedProjectIn3DWindow(), std::move(options));
        host->attach(shelltest::linkedAddOn());
    }

    std::vector<LogLine> logRecords() const {
        spdlog::default_logger()->flush();
        return shelltest::parseLog(test_support::readFile(logs() / util::kLogFileName));
    }

    std::vector<std::size_t> addOnLines(std::initializer_list<std::string_view> texts) const {
        std::vector<std::size_t> at;
        for (std::string_view text : texts) {
            const auto index = host->transcript().find(sim::LineKind::AddOn, text);
            EXPECT_TRUE(index.has_value()) << text << "\n" << host->transcript().str();
            at.push_back(index.value_or(0));
        }
        return at;
    }

    test_support::TempFolder folder;
    shelltest::ScopedEnv standin;
    std::shared_ptr<spdlog::logger> previous;
    std::unique_ptr<sim::Host> host;
};

TEST_F(AddOnInHost, EntryPointsRunInOrderWithTheirResults) {
    start(std::nullopt);
    const auto& results = host->entryPoints();
    EXPECT_EQ(results.checkEnvironment, 2);
    EXPECT_EQ(results.registerInterface, NoError);
    EXPECT_EQ(results.initialize, NoError);
    GS::UniString description;
    ASSERT_TRUE(RSGetIndString(&description, 32500, 3, host->resourceModule()));
    EXPECT_EQ(results.name, "Vexa Sync");
    EXPECT_EQ(results.description, description.ToUtf8());
    EXPECT_FALSE(results.description.empty());

    // The project-event handler listens to every project event.
    EXPECT_TRUE(host->events().hasProjectHandler());
    EXPECT_EQ(host->events().projectEventMask(), API_AllNotificationMask);

    host->quit();
    EXPECT_EQ(host->entryPoints().freeData, NoError);
    const auto at =
        addOnLines({"CheckAddOnEnvironment ->", "RegisterAddOnInterface ->", "Initialize ->", "FreeData ->"});
    EXPECT_TRUE(std::is_sorted(at.begin(), at.end())) << host->transcript().str();
    EXPECT_FALSE(host->transcript().contains(sim::LineKind::Error, "")) << host->transcript().str();
}

// The start-up clean-up runs on the installation the host runs from: the build's bin folder, whose
// VexaSync subfolder holds the marker. Only ".old" files are planted there: a stray ".new" left by a
// failing test could be swapped in by a later quit.
TEST_F(AddOnInHost, CheckAddOnEnvironmentRemovesCopiesKeptByTheLastSwap) {
    const fs::path bin = platform::executablePath().parent_path();
    ASSERT_TRUE(fs::exists(bin / "VexaSync" / "XReadCfg.txt")) << bin;
    const fs::path moduleOld = bin / "VexaSync" / "VexaC" / "vexac_28_en.apx.old";
    const fs::path libraryOld = bin / (std::string(renderer::kRendererLibraryFileName) + ".old");
    test_support::writeFile(moduleOld, "previous module");
    test_support::writeFile(libraryOld, "previous library");

    start(std::nullopt);
    EXPECT_EQ(host->entryPoints().checkEnvironment, 2);
    EXPECT_FALSE(fs::exists(moduleOld));
    EXPECT_FALSE(fs::exists(libraryOld));
    EXPECT_TRUE(fs::exists(bin / "VexaSync" / "VexaC" / "vexac_28_en.apx"));
}

TEST_F(AddOnInHost, WithTraceLevelEntryPointsAndEventsLeaveTraceRecords) {
    start("trace");
    host->openProject();
    host->quit();

    std::vector<std::pair<std::string, std::string>> traces;
    for (const LogLine& line : logRecords()) {
        if (line.level == 'T' && (line.function == "Initialize" || line.function == "FreeData" ||
                                  line.function == "NotificationHandler")) {
            traces.emplace_back(line.function, line.message);
        }
    }
    const std::vector<std::pair<std::string, std::string>> expected{
        {"Initialize", ""},
        {"NotificationHandler", "APINotify_Open"},
        {"NotificationHandler", "APINotify_Close"},
        {"NotificationHandler", "APINotify_Quit"},
        {"FreeData", ""},
    };
    EXPECT_EQ(traces, expected);
}

TEST_F(AddOnInHost, AtTheDefaultLevelThereAreNoTraceRecords) {
    start(std::nullopt);
    host->openProject();
    VEXA_LOG_INFO("info at the default level"); // shows that the log is written at all
    host->quit();
    const std::vector<LogLine> records = logRecords();
    bool sawInfo = false;
    for (const LogLine& line : records) {
        EXPECT_NE(line.level, 'T') << line.function << " " << line.message;
        sawInfo = sawInfo || (line.level == 'I' && line.message == "info at the default level");
    }
    EXPECT_TRUE(sawInfo);
}

// The real module, loaded and unloaded by the host: its log is complete when it is gone (not only after
// the 3-second flusher), and the process's logger holds none of its code afterwards.
TEST_F(AddOnInHost, UnloadingTheModuleFlushesItsLogAndRestoresTheProcessLogger) {
    const auto registered = [] {
        std::set<std::shared_ptr<spdlog::logger>> loggers;
        spdlog::apply_all([&](const std::shared_ptr<spdlog::logger>& logger) { loggers.insert(logger); });
        return loggers;
    };
    const auto before = registered();
    {
        shelltest::ScopedEnv logLevel(util::kLogLevelVariable, "trace");
        host = std::make_unique<sim::Host>(shelltest::savedProjectIn3DWindow());
        host->load(VEXA_ADDON_MODULE);
    }
    host->quit();
    ASSERT_TRUE(host->transcript().contains(sim::LineKind::AddOn, "unloaded"));
    if (host->transcript().contains(sim::LineKind::AddOn, "resident")) {
        GTEST_SKIP() << "the loader keeps the module resident: its code never goes away";
    }

    const auto lines = shelltest::parseLog(test_support::readFile(logs() / util::kLogFileName));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.front().function, "Initialize");
    EXPECT_EQ(lines.back().function, "FreeData");
    EXPECT_EQ(spdlog::default_logger(), previous);
    EXPECT_EQ(registered(), before);
    spdlog::default_logger()->info(
        "the host logs on"); // would run unloaded code if the module's logger stayed
}

// The threads of the process, as the kernel lists them.
std::size_t threadCount() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/task")) {
        ++count;
    }
    return count;
}

std::string threadNames() {
    std::string names;
    for (const auto& entry : fs::directory_iterator("/proc/self/task")) {
        names += test_support::readFile(entry.path() / "comm");
    }
    return names;
}

// Every thread the add-on starts (the log's flusher, the workers of the parallel algorithms, analytics'
// dispatcher, the update request) is stopped and joined inside FreeData: a thread left to a static
// destructor is joined while the loader holds its lock, which on Windows hangs the host at quit.
TEST_F(AddOnInHost, NoThreadOfTheAddOnOutlivesFreeData) {
    // The services at an address that refuses at once: no name lookup, whose resolver thread the HTTP
    // library leaves to end on its own when a request is aborted.
    const std::string refusing = "http://127.0.0.1:9/";
    test_support::writeFile(folder.path() / "services.json", nlohmann::json{{"updateService", refusing},
                                                                            {"googleAnalytics", refusing},
                                                                            {"sensorsAnalytics", refusing}}
                                                                 .dump());
    shelltest::ScopedEnv services("VEXAC_SERVICES", (folder.path() / "services.json").string());
    // A sanitizer's runtime starts a thread of its own with the process's second thread: that one first.
    std::thread([] {}).join();
    const std::size_t before = threadCount();
    start(std::nullopt);
    host->runMenuCommand("Export"); // a command that runs the parallel algorithms' workers
    ASSERT_GT(threadCount(), before);
    host->quit();
    EXPECT_EQ(host->entryPoints().freeData, NoError);
    EXPECT_EQ(threadCount(), before) << threadNames();
    // The log still takes records after the unloading.
    VEXA_LOG_INFO("after FreeData");
}

// The update check reads the services file when the host registers the menus, before Initialize sets up
// the log. What that reading reports is written to the log once it exists, never to the host's standard
// output; analytics reads the file again after the set-up, so the log holds the record twice.
TEST_F(AddOnInHost, TheUpdateChecksServicesRecordsWaitForTheLog) {
    const fs::path servicesFile = folder.path() / "services.json";
    test_support::writeFile(servicesFile, R"({"updateService": "http://127.0.0.1:9", "helpPage": 7})");
    shelltest::ScopedEnv services("VEXAC_SERVICES", servicesFile.string());
    testing::internal::CaptureStdout();
    host = std::make_unique<sim::Host>(shelltest::savedProjectIn3DWindow());
    host->load(VEXA_ADDON_MODULE);
    host->quit();
    const std::string console = testing::internal::GetCapturedStdout();

    EXPECT_EQ(console.find("helpPage"), std::string::npos) << console;
    std::size_t records = 0;
    for (const LogLine& line : shelltest::parseLog(test_support::readFile(logs() / util::kLogFileName))) {
        if (line.message.find("\"helpPage\" is not a text") != std::string::npos) {
            EXPECT_EQ(line.level, 'W');
            ++records;
        }
    }
    EXPECT_EQ(records, 2u);
}

// A host function the add-on needs is missing: every call answers the host's code, the others still
// run, and the entry point answers the OR of the results.
struct MissingSlotCase {
    const char* slot;
    GSErrCode registerInterface;
    GSErrCode initialize;
    bool projectHandlerInstalled;
};

void PrintTo(const MissingSlotCase& c, std::ostream* os) {
    *os << c.slot;
}

class MissingHostFunction : public AddOnInHost, public ::testing::WithParamInterface<MissingSlotCase> {};

TEST_P(MissingHostFunction, IsReportedInTheEntryPointsResult) {
    sim::HostOptions options;
    options.emptySlots = {GetParam().slot};
    start(std::nullopt, std::move(options));
    EXPECT_EQ(host->entryPoints().checkEnvironment, 2);
    EXPECT_EQ(host->entryPoints().registerInterface, GetParam().registerInterface);
    EXPECT_EQ(host->entryPoints().initialize, GetParam().initialize);
    EXPECT_EQ(host->events().hasProjectHandler(), GetParam().projectHandlerInstalled);
}

INSTANTIATE_TEST_SUITE_P(
    Slots, MissingHostFunction,
    ::testing::Values(MissingSlotCase{"registerMenu", APIERR_MISSINGFUNCTION, APIERR_GENERAL, true},
                      MissingSlotCase{"installMenuHandler", NoError, APIERR_MISSINGFUNCTION, true},
                      MissingSlotCase{"installProjectEventHandler", NoError, APIERR_MISSINGFUNCTION, false}),
    [](const auto& info) { return std::string(info.param.slot); });

TEST(AddOnModule, EntryPointsAnswerTheGeneralErrorBeforeTheFunctionTable) {
    sim::AddOnModule module = sim::AddOnModule::load(VEXA_ADDON_MODULE); // throws on a resource clash
    EXPECT_EQ(module.resources().stringLists.count(32500), 1u);
    API_ExportedFuncs funcs;
    module.getExportedFuncAddrs()(&funcs);
    EXPECT_EQ(funcs.protocolTag, 0x1C0001u);
    EXPECT_EQ(funcs.hostVersion, 28000u);
    ASSERT_NE(funcs.checkEnvironment, nullptr);
    API_EnvirParams envir;
    EXPECT_EQ(funcs.checkEnvironment(&envir), APIERR_GENERAL);
    EXPECT_TRUE(envir.addOnInfo.name.IsEmpty());
    EXPECT_EQ(funcs.registerInterface(), APIERR_GENERAL);
    EXPECT_EQ(funcs.initialize(), APIERR_GENERAL);
    EXPECT_EQ(funcs.freeData(), APIERR_GENERAL);
}

TEST(ProjectEventNames, JoinsTheKnownBitsInAscendingOrder) {
    EXPECT_EQ(vexac::projectEventNames(0), "");
    EXPECT_EQ(vexac::projectEventNames(APINotify_Quit), "APINotify_Quit");
    EXPECT_EQ(vexac::projectEventNames(APINotify_ChangeWindow | APINotify_Open),
              "APINotify_Open|APINotify_ChangeWindow");
    EXPECT_EQ(vexac::projectEventNames(0x20000 | 0x100 | 0x20000000), ""); // bits without a name
    EXPECT_EQ(vexac::projectEventNames(0x80000001u), "APINotify_New");

    // Each code alone gives the host's name for it; all codes at once give every name, joined.
    std::string all;
    for (const auto& [code, name] : API_NotifyEventNames) {
        EXPECT_EQ(vexac::projectEventNames(code), name) << std::hex << code;
        all += (all.empty() ? "" : "|") + std::string(name);
    }
    EXPECT_EQ(vexac::projectEventNames(API_AllNotificationMask), all);
}

} // namespace
