// The renderer table: resolution against the stand-in, a missing library, a library without the entry
// points, and the one warning for a missing entry point.
#include <gtest/gtest.h>

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <bit>
#include <cstdlib>
#include <iostream>
#include <set>
#include <sstream>
#include <thread>
#include <type_traits>
#include <vector>

#include "StandinFixture.hpp"
#include "VexaPluginApi.hpp"
#include "sim/os/Library.hpp"

namespace {

using renderer::RendererLibrary;

// The stand-in's exports must have exactly the signatures the table calls them with.
static_assert(std::is_same_v<decltype(&::GetVexaRenderStatus), renderer::PFN_GetVexaRenderStatus>);
// dlsym gives an untyped address, so a wrong signature would otherwise show up only as a broken
// call at run time; here it stops the build. The operand of decltype is not evaluated, so no entry
// point is called.
static_assert(std::is_same_v<decltype(&::VexaGetRenderVersion), renderer::PFN_VexaGetRenderVersion>);
static_assert(std::is_same_v<decltype(&::SetVexaRenderPath), renderer::PFN_SetVexaRenderPath>);
static_assert(std::is_same_v<decltype(&::StartLinkVexaRender), renderer::PFN_StartLinkVexaRender>);
static_assert(std::is_same_v<decltype(&::SetSyncMode), renderer::PFN_SetSyncMode>);
static_assert(std::is_same_v<decltype(&::VexaInitMeshSyncClient), renderer::PFN_VexaInitMeshSyncClient>);
static_assert(std::is_same_v<decltype(&::CreateSession), renderer::PFN_CreateSession>);
// Entry points of the same shape share one alias: PFN_SessionCall here and PFN_SessionText for
// those that take a session and a text. For these the check proves the shape but cannot tell two
// swapped names apart.
static_assert(std::is_same_v<decltype(&::DestroySession), renderer::PFN_SessionCall>);
static_assert(std::is_same_v<decltype(&::DisConnect), renderer::PFN_SessionCall>);
static_assert(std::is_same_v<decltype(&::VexaSetSceneSettings), renderer::PFN_VexaSetSceneSettings>);
static_assert(std::is_same_v<decltype(&::SetGenMatInstances), renderer::PFN_SetGenMatInstances>);
static_assert(std::is_same_v<decltype(&::SetModelFilePath), renderer::PFN_SessionText>);
static_assert(std::is_same_v<decltype(&::VexaProcessedSyncConnect), renderer::PFN_SessionStatus>);
static_assert(std::is_same_v<decltype(&::VexaSendProcessed), renderer::PFN_SessionCall>);
static_assert(std::is_same_v<decltype(&::AddMaterial), renderer::PFN_AddMaterial>);
static_assert(std::is_same_v<decltype(&::MaxBeginNode), renderer::PFN_MaxBeginNode>);
static_assert(std::is_same_v<decltype(&::MaxAddTriangles), renderer::PFN_MaxAddTriangles>);
static_assert(std::is_same_v<decltype(&::VexaEndNode), renderer::PFN_SessionCall>);
static_assert(std::is_same_v<decltype(&::VexaBeginNode), renderer::PFN_VexaBeginNode>);
static_assert(std::is_same_v<decltype(&::MaxDeleteNode), renderer::PFN_SessionText>);
static_assert(std::is_same_v<decltype(&::SendCameraTransformFov), renderer::PFN_SendCameraTransformFov>);
static_assert(std::is_same_v<decltype(&::AddScene), renderer::PFN_AddScene>);
static_assert(std::is_same_v<decltype(&::SendScenes), renderer::PFN_SessionText>);
static_assert(std::is_same_v<decltype(&::SendLightsDataXml), renderer::PFN_SendLightsDataXml>);
static_assert(std::is_same_v<decltype(&::ExportStart), renderer::PFN_SessionCall>);
static_assert(std::is_same_v<decltype(&::SaveToFile), renderer::PFN_SessionText>);
static_assert(std::is_same_v<decltype(&::ExportEnd), renderer::PFN_SessionCall>);
static_assert(std::is_same_v<decltype(&::VexaGetCid), renderer::PFN_VexaGetCid>);
static_assert(std::is_same_v<decltype(&::VexaGetLogDir), renderer::PFN_VexaGetLogDir>);

// The name is kept beside the result so that a failing check can say which entry point it was
// about.
struct Slot {
    const char* name;
    bool resolved;
};

// The list is kept by hand. An entry point added to the table must be added here too, or the tests
// below will not notice whether it was resolved.
std::vector<Slot> slotsOf(const RendererLibrary& table) {
    return {{"GetVexaRenderStatus", table.pGetVexaRenderStatus != nullptr},
            {"VexaGetRenderVersion", table.pVexaGetRenderVersion != nullptr},
            {"SetVexaRenderPath", table.pSetVexaRenderPath != nullptr},
            {"StartLinkVexaRender", table.pStartLinkVexaRender != nullptr},
            {"SetSyncMode", table.pSetSyncMode != nullptr},
            {"VexaInitMeshSyncClient", table.pVexaInitMeshSyncClient != nullptr},
            {"CreateSession", table.pCreateSession != nullptr},
            {"DestroySession", table.pDestroySession != nullptr},
            {"DisConnect", table.pDisConnect != nullptr},
            {"VexaSetSceneSettings", table.pVexaSetSceneSettings != nullptr},
            {"SetGenMatInstances", table.pSetGenMatInstances != nullptr},
            {"SetModelFilePath", table.pSetModelFilePath != nullptr},
            {"VexaProcessedSyncConnect", table.pVexaProcessedSyncConnect != nullptr},
            {"VexaSendProcessed", table.pVexaSendProcessed != nullptr},
            {"AddMaterial", table.pAddMaterial != nullptr},
            {"MaxBeginNode", table.pMaxBeginNode != nullptr},
            {"MaxAddTriangles", table.pMaxAddTriangles != nullptr},
            {"VexaEndNode", table.pVexaEndNode != nullptr},
            {"VexaBeginNode", table.pVexaBeginNode != nullptr},
            {"MaxDeleteNode", table.pMaxDeleteNode != nullptr},
            {"SendCameraTransformFov", table.pSendCameraTransformFov != nullptr},
            {"AddScene", table.pAddScene != nullptr},
            {"SendScenes", table.pSendScenes != nullptr},
            {"SendLightsDataXml", table.pSendLightsDataXml != nullptr},
            {"ExportStart", table.pExportStart != nullptr},
            {"SaveToFile", table.pSaveToFile != nullptr},
            {"ExportEnd", table.pExportEnd != nullptr},
            {"VexaGetCid", table.pVexaGetCid != nullptr},
            {"VexaGetLogDir", table.pVexaGetLogDir != nullptr}};
}

// Calls every wrapper of a table whose entry points are all missing and collects what went wrong.
std::vector<std::string> unavailableAnswerFaults(const RendererLibrary& table) {
    // Faults are collected as texts instead of being raised with EXPECT, because the function also
    // runs in the child process of a death test, which reports through its exit code and stderr.
    std::vector<std::string> faults;
    const auto expect = [&](bool ok, const char* what) {
        if (!ok) {
            faults.emplace_back(what);
        }
    };
    std::int32_t scratch = 77;
    // This must stay the first wrapper called: missingLibraryWarnsOnceInThisProcess expects the
    // single warning to name GetVexaRenderStatus.
    expect(table.GetVexaRenderStatus(&scratch) == renderer::kStatusNotRunning, "GetVexaRenderStatus");
    char16_t version[33];
    // The buffer is filled with a visible character, so that even a lone NUL written by the
    // wrapper would be noticed. A missing entry point must leave the caller's buffer as it was.
    std::fill(std::begin(version), std::end(version), u'#');
    table.VexaGetRenderVersion(version, 33);
    expect(std::all_of(std::begin(version), std::end(version), [](char16_t c) { return c == u'#'; }),
           "VexaGetRenderVersion touched the buffer");
    expect(!table.SetVexaRenderPath(u"/opt/vexa"), "SetVexaRenderPath");
    expect(table.StartLinkVexaRender(u"/p/house.pln") == renderer::kUnavailableCode, "StartLinkVexaRender");
    const std::int32_t mode = 1;
    table.SetSyncMode(&mode);
    expect(table.VexaInitMeshSyncClient("127.0.0.1", 12121, 300000, "Archicad") == renderer::kUnavailableCode,
           "VexaInitMeshSyncClient");
    // Without the library there is no session to hand out, and the wrapper answers 0 instead of
    // the code used by the status calls.
    expect(table.CreateSession() == 0, "CreateSession");
    expect(table.VexaProcessedSyncConnect(5) == renderer::kUnavailableCode, "VexaProcessedSyncConnect");
    const renderer_test::Triangles triangles(1, 0, 0, 0);
    const float pose[9] = {};
    // The wrappers from here to ExportEnd return nothing that could be compared. They pass by
    // coming back at all, since a call through a null entry point would end the process. Session 5
    // was never created, and the paths need not exist.
    table.DestroySession(5);
    table.DisConnect(5);
    table.VexaSetSceneSettings(5, 100.0f, 3, 0);
    table.SetGenMatInstances(5, true);
    table.SetModelFilePath(5, u"/p/house.pln");
    table.VexaSendProcessed(5);
    table.AddMaterial(5, u"Brick", u"<Material/>");
    table.MaxBeginNode(5, u"node", renderer_test::kIdentity, true);
    table.MaxAddTriangles(5, u"Brick", 1, triangles.positions.data(), triangles.normals.data(),
                          triangles.uvs.data(), 2);
    table.VexaEndNode(5);
    table.VexaBeginNode(5, u"node", renderer_test::kIdentity, u"node", true);
    table.MaxDeleteNode(5, u"node");
    table.SendCameraTransformFov(5, pose, 60.0f);
    table.AddScene(5, u"id", u"Camera 1", pose, 60.0f);
    table.SendScenes(5, u"/p/house.pln");
    table.SendLightsDataXml(5, u"/p/house.pln", u"<Root/>");
    table.ExportStart(5);
    table.SaveToFile(5, u"/nonexistent/1.vexamesh");
    table.ExportEnd(5);
    char cid[33];
    // Same check as for the version text, here on a buffer of plain char.
    std::fill(std::begin(cid), std::end(cid), '#');
    table.VexaGetCid(cid, 33);
    expect(std::all_of(std::begin(cid), std::end(cid), [](char c) { return c == '#'; }),
           "VexaGetCid touched the buffer");
    char16_t logDir[64];
    std::fill(std::begin(logDir), std::end(logDir), u'#');
    table.VexaGetLogDir(logDir, 64);
    expect(std::all_of(std::begin(logDir), std::end(logDir), [](char16_t c) { return c == u'#'; }),
           "VexaGetLogDir touched the buffer");
    return faults;
}

TEST(RendererLibraryTest, ResolvesEveryEntryPointOfTheLibraryFoundByItsBareName) {
    const RendererLibrary& table = renderer::rendererLibrary();
    ASSERT_TRUE(table.loaded);
    for (const auto& slot : slotsOf(table)) {
        EXPECT_TRUE(slot.resolved) << slot.name;
    }
    // The very functions of the stand-in that the test process sees under the same bare name.
    EXPECT_EQ(std::bit_cast<void*>(table.pCreateSession),
              sim::os::findSymbol(vexa_standin::library(), "CreateSession"));
    EXPECT_EQ(std::bit_cast<void*>(table.pVexaGetLogDir),
              sim::os::findSymbol(vexa_standin::library(), "VexaGetLogDir"));
}

TEST(RendererLibraryTest, IsLoadedOnceForTheWholeProcessAcrossThreads) {
    // Sized before the threads start, so the vector never reallocates under them. Each thread
    // writes its own element, which needs no lock.
    std::vector<const RendererLibrary*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        // The index is captured by value, because the loop variable moves on while the thread may
        // not have started yet.
        threads.emplace_back([&seen, i] { seen[i] = &renderer::rendererLibrary(); });
    }
    // The joins must come before the reads below: they make the threads' writes visible here and
    // keep the vector alive for as long as it is written to.
    for (auto& thread : threads) {
        thread.join();
    }
    // One distinct pointer means all eight threads got the same table. The next check compares it
    // with the address seen by this thread, which also rules out eight null pointers.
    EXPECT_EQ(std::set<const RendererLibrary*>(seen.begin(), seen.end()).size(), 1u);
    EXPECT_EQ(seen.front(), &renderer::rendererLibrary());
}

TEST(RendererLibraryTest, MissingLibraryLeavesEveryEntryPointUnresolved) {
    // loadRendererLibrary builds a separate table, so the process-wide one behind
    // rendererLibrary() stays usable for the other tests.
    const RendererLibrary table = renderer::loadRendererLibrary("libdoesnotexist.so");
    EXPECT_FALSE(table.loaded);
    for (const auto& slot : slotsOf(table)) {
        EXPECT_FALSE(slot.resolved) << slot.name;
    }
    // Comparing with an empty list, instead of asking for empty(), makes a failure print the names
    // of the faulty wrappers.
    EXPECT_EQ(unavailableAnswerFaults(table), std::vector<std::string>{});
}

TEST(RendererLibraryTest, LibraryWithoutTheEntryPointsAnswersNotAvailable) {
    // An unrelated library stands for an older renderer library that lacks these names.
    const RendererLibrary table = renderer::loadRendererLibrary("libm.so.6");
    // The flag tells that the library itself was opened, not that any entry point was found in it.
    // Wrappers must therefore look at their own pointer and not rely on the flag.
    ASSERT_TRUE(table.loaded);
    for (const auto& slot : slotsOf(table)) {
        EXPECT_FALSE(slot.resolved) << slot.name;
    }
    EXPECT_EQ(unavailableAnswerFaults(table), std::vector<std::string>{});
}

// Runs in a fresh process (the warning is once per process): every wrapper of a table without the
// library is called, and exactly one warning naming the first missing entry point must be logged.
[[noreturn]] void missingLibraryWarnsOnceInThisProcess() {
    std::ostringstream captured;
    // The thread-safe sink is needed because one of the calls below logs from another thread. The
    // sink only refers to the stream, so the stream has to outlive it.
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(captured);
    // The pattern gives level, source file name and message, which lets one string comparison
    // check all three.
    sink->set_pattern("%l|%s|%v");
    spdlog::set_default_logger(std::make_shared<spdlog::logger>("capture", sink));
    // At trace level no message is filtered out, so an additional line of any level makes the
    // comparison fail. The logger is also in place before the library is loaded, so messages from
    // the loading count as well.
    spdlog::set_level(spdlog::level::trace);

    const RendererLibrary table = renderer::loadRendererLibrary("libdoesnotexist.so");
    auto faults = unavailableAnswerFaults(table);
    // The second round is there to provoke repeated warnings; its faults would be the same as
    // those of the first and are dropped.
    unavailableAnswerFaults(table);
    // A call from a new thread shows that the warning is limited per process and not per thread.
    // The join makes sure it is over before the log is read.
    std::thread([&table] { table.CreateSession(); }).join();
    spdlog::default_logger()->flush();

    // The whole log must equal this one line, so a missing warning, a second one or one for a
    // later entry point all fail.
    const std::string expected =
        "warning|RendererLibrary.cpp|Renderer library entry point GetVexaRenderStatus is not "
        "available.\n";
    if (captured.str() != expected) {
        faults.push_back("log was \"" + captured.str() + "\"");
    }
    // The texts go to stderr, which the parent process captures and shows when the death test
    // fails.
    for (const auto& fault : faults) {
        std::cerr << fault << '\n';
    }
    // Ends the child at once without running static destructors or exit handlers. The exit code is
    // the actual result: 0 only when no fault was found.
    std::_Exit(faults.empty() ? 0 : 1);
}

TEST(RendererLibraryDeathTest, MissingEntryPointIsLoggedOnceAtWarning) {
    // The threadsafe style runs the test binary anew for the child. A plain fork would inherit the
    // parent's state, and if an earlier test had already used up the one warning, the log here
    // would stay empty.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(missingLibraryWarnsOnceInThisProcess(), ::testing::ExitedWithCode(0), "");
}

TEST(RendererLibraryDeathTest, NoWarningWhileEveryEntryPointIsThere) {
    // A fresh process again, so that a warning already given elsewhere cannot make the log look
    // clean. The child also demands status 4, so that an empty log counts only if the library
    // really answered.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::ostringstream captured;
            auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(captured);
            spdlog::set_default_logger(std::make_shared<spdlog::logger>("capture", sink));
            const auto& table = renderer::rendererLibrary();
            std::int32_t scratch = 0;
            const bool running = table.GetVexaRenderStatus(&scratch) == 4;
            table.DestroySession(table.CreateSession());
            spdlog::default_logger()->flush();
            std::cerr << captured.str();
            std::_Exit(running && captured.str().empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
