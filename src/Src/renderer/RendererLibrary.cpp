/*
 * Binds the renderer's library at run time and forwards the add-on's calls to it. The first use of
 * rendererLibrary loads the library and fills one table of function pointers, which the whole
 * process then shares. Each public wrapper passes its slot to the call template, which either runs
 * the function behind it or gives a fixed answer. An absent library and a single absent function
 * are thus handled alike, and callers need no null tests of their own.
 */
#include "renderer/RendererLibrary.hpp"

#include <atomic>
#include <bit>
#include <tuple>
#include <type_traits>

#include "util/Log.hpp"
#include "util/platform.hpp"

namespace renderer {
namespace {

// One warning per process: the first call that finds its entry point missing names it; later ones
// (usually the same missing library, call after call) stay quiet.
std::atomic<bool> missingEntryReported{false};

// exchange sets the flag and returns its old value in one step, so of several threads arriving
// together exactly one gets past this test.
void reportMissing(const char* entryPoint) {
    if (missingEntryReported.exchange(true)) {
        return;
    }
    // Without a default logger nothing is written.
    if (spdlog::default_logger_raw() != nullptr) {
        VEXA_LOG_WARN("Renderer library entry point {} is not available.", entryPoint);
    }
}

// An entry point: the name the library exports it under and the table's slot for it.
template <class Function> struct EntryPoint {
    const char* name;
    // The slot is a pointer to a member, not an address: it can be a constant before any table
    // exists and is applied to a given table later.
    Function RendererLibrary::*slot;
};
// Takes the function type from the slot, so entries are written without template arguments.
// Entries with different signatures have different types, which is why they sit in a tuple and not
// in an array.
template <class Function> EntryPoint(const char*, Function RendererLibrary::*) -> EntryPoint<Function>;

// Every entry point the add-on calls. The loader resolves each of them; a wrapper whose entry point is
// missing names it from here.
constexpr std::tuple kEntryPoints{
    EntryPoint{"GetVexaRenderStatus", &RendererLibrary::pGetVexaRenderStatus},
    EntryPoint{"VexaGetRenderVersion", &RendererLibrary::pVexaGetRenderVersion},
    EntryPoint{"SetVexaRenderPath", &RendererLibrary::pSetVexaRenderPath},
    EntryPoint{"StartLinkVexaRender", &RendererLibrary::pStartLinkVexaRender},
    EntryPoint{"SetSyncMode", &RendererLibrary::pSetSyncMode},
    EntryPoint{"VexaInitMeshSyncClient", &RendererLibrary::pVexaInitMeshSyncClient},
    EntryPoint{"CreateSession", &RendererLibrary::pCreateSession},
    EntryPoint{"DestroySession", &RendererLibrary::pDestroySession},
    EntryPoint{"DisConnect", &RendererLibrary::pDisConnect},
    EntryPoint{"VexaSetSceneSettings", &RendererLibrary::pVexaSetSceneSettings},
    EntryPoint{"SetGenMatInstances", &RendererLibrary::pSetGenMatInstances},
    EntryPoint{"SetModelFilePath", &RendererLibrary::pSetModelFilePath},
    EntryPoint{"VexaProcessedSyncConnect", &RendererLibrary::pVexaProcessedSyncConnect},
    EntryPoint{"VexaSendProcessed", &RendererLibrary::pVexaSendProcessed},
    EntryPoint{"AddMaterial", &RendererLibrary::pAddMaterial},
    EntryPoint{"MaxBeginNode", &RendererLibrary::pMaxBeginNode},
    EntryPoint{"MaxAddTriangles", &RendererLibrary::pMaxAddTriangles},
    EntryPoint{"VexaEndNode", &RendererLibrary::pVexaEndNode},
    EntryPoint{"VexaBeginNode", &RendererLibrary::pVexaBeginNode},
    EntryPoint{"MaxDeleteNode", &RendererLibrary::pMaxDeleteNode},
    EntryPoint{"SendCameraTransformFov", &RendererLibrary::pSendCameraTransformFov},
    EntryPoint{"AddScene", &RendererLibrary::pAddScene},
    EntryPoint{"SendScenes", &RendererLibrary::pSendScenes},
    EntryPoint{"SendLightsDataXml", &RendererLibrary::pSendLightsDataXml},
    EntryPoint{"ExportStart", &RendererLibrary::pExportStart},
    EntryPoint{"SaveToFile", &RendererLibrary::pSaveToFile},
    EntryPoint{"ExportEnd", &RendererLibrary::pExportEnd},
    EntryPoint{"VexaGetCid", &RendererLibrary::pVexaGetCid},
    EntryPoint{"VexaGetLogDir", &RendererLibrary::pVexaGetLogDir},
};

// Pointers to members of unrelated function types cannot be compared with ==. The types are
// therefore tested first, and for a mismatch the comparison is not even compiled.
template <class A, class B> constexpr bool sameSlot(A RendererLibrary::*a, B RendererLibrary::*b) {
    if constexpr (std::is_same_v<A, B>) {
        return a == b;
    } else {
        return false;
    }
}

// The exported name of the entry point in `Slot`; nullptr when the table does not hold it.
template <auto Slot> constexpr const char* entryPointName() {
    const char* name = nullptr;
    // The fold visits every entry and keeps the name found so far when a slot does not match.
    // Should two entries share a slot, the later one would give the name.
    std::apply(
        [&name](const auto&... entry) { ((name = sameSlot(entry.slot, Slot) ? entry.name : name), ...); },
        kEntryPoints);
    return name;
}

template <class Function>
void resolve(platform::LibraryHandle library, const EntryPoint<Function>& entry, RendererLibrary& table) {
    // bit_cast turns the found address into the slot's function type and refuses to compile if the
    // sizes differ. Nothing compares that type with the library's real signature, so the slot's
    // declaration must agree with the function exported under this name; a wrong parameter list
    // would show only when it is called.
    table.*entry.slot = std::bit_cast<Function>(platform::findSymbol(library, entry.name));
}

// The answer of a wrapper without a result.
struct NoAnswer {};

// Calls the entry point in `Slot` with `args`. When it is missing, reports that and answers `Missing`
// (an entry point without a result: nothing).
template <auto Slot, auto Missing = NoAnswer{}, class... Args>
auto call(const RendererLibrary& table, Args... args) {
    using Result = std::invoke_result_t<decltype(table.*Slot), Args...>;
    // Ties the two choices together at compile time: a wrapper with a result that names no answer,
    // or one without a result that names one, does not build.
    static_assert(std::is_void_v<Result> == std::is_same_v<std::remove_cv_t<decltype(Missing)>, NoAnswer>,
                  "an entry point with a result needs its answer for a missing entry point");
    // Looked up while compiling, so a slot left out of kEntryPoints stops the build at the next
    // assertion instead of staying null at run time.
    constexpr const char* name = entryPointName<Slot>();
    static_assert(name != nullptr, "every entry point the add-on calls is in kEntryPoints");
    const auto function = table.*Slot;
    if (function == nullptr) {
        reportMissing(name);
        // The branch is chosen at compile time, since a function returning nothing could not
        // contain the cast in the other one.
        if constexpr (std::is_void_v<Result>) {
            return;
        } else {
            // Brings the constant to the entry point's own result type, so both return statements
            // agree on what `auto` stands for.
            return static_cast<Result>(Missing);
        }
    }
    // This also serves entry points without a result, because a void call may be returned from a
    // void function.
    return function(args...);
}

} // namespace

RendererLibrary loadRendererLibrary(const char* fileName) {
    RendererLibrary table;
    const platform::LibraryHandle library = platform::loadLibrary(fileName);
    if (library == nullptr) {
        // The table goes back with no slot filled in; the wrappers can still be called and give
        // their fixed answers.
        return table;
    }
    // This says only that the library opened. Single slots can still be null, so it is no
    // substitute for the test in `call`.
    table.loaded = true;
    // The lambda unpacks the tuple and resolves the entries one by one in table order. One that is
    // not found does not stop the rest.
    std::apply([&](const auto&... entry) { (resolve(library, entry, table), ...); }, kEntryPoints);
    // The library stays loaded for the life of the process: the table's pointers lead into it.
    return table;
}

const RendererLibrary& rendererLibrary() {
    // A local static is initialised once, even when several threads ask first. A failed load is
    // kept as well: a library that turns up later is not seen until the process is started again.
    static const RendererLibrary library = loadRendererLibrary(kRendererLibraryFileName);
    return library;
}

std::int32_t RendererLibrary::GetVexaRenderStatus(std::int32_t* scratch) const {
    // Without the library the renderer counts as not running, so IsRendererRunning shows its usual
    // message and needs no case of its own.
    return call<&RendererLibrary::pGetVexaRenderStatus, kStatusNotRunning>(*this, scratch);
}

void RendererLibrary::VexaGetRenderVersion(char16_t* buffer, std::int32_t capacity) const {
    // When the entry point is missing the buffer stays as the caller left it. rendererVersionText
    // passes a zeroed one, so the text is empty, does not parse and counts as an unsupported
    // version.
    call<&RendererLibrary::pVexaGetRenderVersion>(*this, buffer, capacity);
}

bool RendererLibrary::SetVexaRenderPath(const char16_t* folder) const {
    // The answer false makes recoverInstallationFolder skip its second start and go on to ask the
    // user.
    return call<&RendererLibrary::pSetVexaRenderPath, false>(*this, folder);
}

std::int32_t RendererLibrary::StartLinkVexaRender(const char16_t* projectFile) const {
    return call<&RendererLibrary::pStartLinkVexaRender, kUnavailableCode>(*this, projectFile);
}

void RendererLibrary::SetSyncMode(const std::int32_t* mode) const {
    call<&RendererLibrary::pSetSyncMode>(*this, mode);
}

std::int32_t RendererLibrary::VexaInitMeshSyncClient(const char* address, std::int32_t port,
                                                     std::int32_t timeoutMs, const char* dccName) const {
    // kUnavailableCode takes the place of a status here, so startRendererLink's switch handles a
    // missing entry point like any other answer.
    return call<&RendererLibrary::pVexaInitMeshSyncClient, kUnavailableCode>(*this, address, port, timeoutMs,
                                                                             dccName);
}

Session RendererLibrary::CreateSession() const {
    // 0 stands for "no session" elsewhere too: attachViewFollowing refuses it, and the camera
    // observer sends no changes while it holds it.
    return call<&RendererLibrary::pCreateSession, Session{0}>(*this);
}

void RendererLibrary::DestroySession(Session session) const {
    call<&RendererLibrary::pDestroySession>(*this, session);
}

void RendererLibrary::DisConnect(Session session) const {
    call<&RendererLibrary::pDisConnect>(*this, session);
}

void RendererLibrary::VexaSetSceneSettings(Session session, float unitScale, std::int32_t upAxis,
                                           std::int32_t flags) const {
    call<&RendererLibrary::pVexaSetSceneSettings>(*this, session, unitScale, upAxis, flags);
}

void RendererLibrary::SetGenMatInstances(Session session, bool enable) const {
    call<&RendererLibrary::pSetGenMatInstances>(*this, session, enable);
}

void RendererLibrary::SetModelFilePath(Session session, const char16_t* projectFile) const {
    call<&RendererLibrary::pSetModelFilePath>(*this, session, projectFile);
}

std::int32_t RendererLibrary::VexaProcessedSyncConnect(Session session) const {
    // The caller has to look at this answer, since a missing entry point is told apart by nothing
    // but kUnavailableCode.
    return call<&RendererLibrary::pVexaProcessedSyncConnect, kUnavailableCode>(*this, session);
}

void RendererLibrary::VexaSendProcessed(Session session) const {
    call<&RendererLibrary::pVexaSendProcessed>(*this, session);
}

void RendererLibrary::AddMaterial(Session session, const char16_t* name, const char16_t* xml) const {
    call<&RendererLibrary::pAddMaterial>(*this, session, name, xml);
}

void RendererLibrary::MaxBeginNode(Session session, const char16_t* node, const float* matrix,
                                   bool visible) const {
    call<&RendererLibrary::pMaxBeginNode>(*this, session, node, matrix, visible);
}

void RendererLibrary::MaxAddTriangles(Session session, const char16_t* material, std::int32_t triangleCount,
                                      const float* positions, const float* normals, const float* uvs,
                                      std::int32_t uvComponents) const {
    // The arrays go on as bare pointers and no length is checked here, so the caller must make
    // them match triangleCount and uvComponents.
    call<&RendererLibrary::pMaxAddTriangles>(*this, session, material, triangleCount, positions, normals, uvs,
                                             uvComponents);
}

void RendererLibrary::VexaEndNode(Session session) const {
    call<&RendererLibrary::pVexaEndNode>(*this, session);
}

void RendererLibrary::VexaBeginNode(Session session, const char16_t* name, const float* matrix,
                                    const char16_t* id, bool visible) const {
    call<&RendererLibrary::pVexaBeginNode>(*this, session, name, matrix, id, visible);
}

void RendererLibrary::MaxDeleteNode(Session session, const char16_t* node) const {
    call<&RendererLibrary::pMaxDeleteNode>(*this, session, node);
}

void RendererLibrary::SendCameraTransformFov(Session session, const float* pose, float fov) const {
    // If the entry point is missing the pose is dropped without a word to the caller: the camera
    // observer stays attached and goes on calling.
    call<&RendererLibrary::pSendCameraTransformFov>(*this, session, pose, fov);
}

void RendererLibrary::AddScene(Session session, const char16_t* id, const char16_t* name, const float* pose,
                               float fov) const {
    call<&RendererLibrary::pAddScene>(*this, session, id, name, pose, fov);
}

void RendererLibrary::SendScenes(Session session, const char16_t* projectFile) const {
    call<&RendererLibrary::pSendScenes>(*this, session, projectFile);
}

void RendererLibrary::SendLightsDataXml(Session session, const char16_t* projectFile,
                                        const char16_t* xml) const {
    call<&RendererLibrary::pSendLightsDataXml>(*this, session, projectFile, xml);
}

void RendererLibrary::ExportStart(Session session) const {
    call<&RendererLibrary::pExportStart>(*this, session);
}

void RendererLibrary::SaveToFile(Session session, const char16_t* path) const {
    // A skipped call looks the same as a completed one, because there is no result. A caller that
    // must know whether the file was written has to find out in another way.
    call<&RendererLibrary::pSaveToFile>(*this, session, path);
}

void RendererLibrary::ExportEnd(Session session) const {
    call<&RendererLibrary::pExportEnd>(*this, session);
}

void RendererLibrary::VexaGetCid(char* buffer, std::int32_t capacity) const {
    // As with the version text, a missing entry point writes nothing, so the buffer should hold a
    // terminated text before the call.
    call<&RendererLibrary::pVexaGetCid>(*this, buffer, capacity);
}

void RendererLibrary::VexaGetLogDir(char16_t* buffer, std::int32_t capacity) const {
    // This buffer holds char16_t, unlike the char buffer of VexaGetCid, so the two cannot share
    // one.
    call<&RendererLibrary::pVexaGetLogDir>(*this, buffer, capacity);
}

} // namespace renderer
