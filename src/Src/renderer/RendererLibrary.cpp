/*
 * Loads the renderer's client library at run time and forwards calls to it through a table of
 * function pointers. The loader fills the table by looking up exported names; each wrapper then
 * tests its own pointer and either calls through it or reports the name and gives a fixed
 * fallback. The process-wide table is built on first use and handed out as const, so callers share
 * it without changing it. The other shared state is the flag that limits the missing-entry warning
 * to one.
 */
#include "renderer/RendererLibrary.hpp"

#include <atomic>
#include <bit>

#include "util/Log.hpp"
#include "util/platform.hpp"

namespace renderer {
namespace {

// One warning per process: the first call that finds its entry point missing names it; later ones
// (usually the same missing library, call after call) stay quiet.
std::atomic<bool> missingEntryReported{false};

void reportMissing(const char* entryPoint) {
    // exchange sets the flag and returns its former value in one atomic step, so of several
    // threads arriving together just one sees false and goes on.
    if (missingEntryReported.exchange(true)) {
        return;
    }
    // A wrapper may be called while no default logger exists. The flag is already set at this
    // point, so such a call uses up the one report.
    if (spdlog::default_logger_raw() != nullptr) {
        VEXA_LOG_WARN("Renderer library entry point {} is not available.", entryPoint);
    }
}

// Function is deduced from the slot, so the caller names no type. The cast checks nothing about
// the signature: the alias in the header must match the library's real function, or calls through
// the pointer are undefined.
template <class Function> void resolve(platform::LibraryHandle library, const char* name, Function& slot) {
    slot = std::bit_cast<Function>(platform::findSymbol(library, name));
}

} // namespace

// Returns the table by value, and a failed load gives one with null pointers throughout, which the
// wrappers can still be called on. Calling this directly loads again; only rendererLibrary() keeps
// one result.
RendererLibrary loadRendererLibrary(const char* fileName) {
    RendererLibrary table;
    const platform::LibraryHandle library = platform::loadLibrary(fileName);
    if (library == nullptr) {
        return table;
    }
    // Says only that the file was loaded. Single entry points may still be null, which is why the
    // wrappers test their own pointer and not this flag.
    table.loaded = true;
    // The names are plain strings that the compiler cannot check, so a misspelt one shows only at
    // run time, as a missing entry point. A new entry point needs its pointer, a line here and a
    // wrapper.
    resolve(library, "GetVexaRenderStatus", table.pGetVexaRenderStatus);
    resolve(library, "VexaGetRenderVersion", table.pVexaGetRenderVersion);
    resolve(library, "SetVexaRenderPath", table.pSetVexaRenderPath);
    resolve(library, "StartLinkVexaRender", table.pStartLinkVexaRender);
    resolve(library, "SetSyncMode", table.pSetSyncMode);
    resolve(library, "VexaInitMeshSyncClient", table.pVexaInitMeshSyncClient);
    resolve(library, "CreateSession", table.pCreateSession);
    // Several slots share one function type, such as this one and pDisConnect, so a name paired
    // with the wrong slot would still compile.
    resolve(library, "DestroySession", table.pDestroySession);
    resolve(library, "DisConnect", table.pDisConnect);
    resolve(library, "VexaSetSceneSettings", table.pVexaSetSceneSettings);
    resolve(library, "SetGenMatInstances", table.pSetGenMatInstances);
    resolve(library, "SetModelFilePath", table.pSetModelFilePath);
    resolve(library, "VexaProcessedSyncConnect", table.pVexaProcessedSyncConnect);
    resolve(library, "VexaSendProcessed", table.pVexaSendProcessed);
    resolve(library, "AddMaterial", table.pAddMaterial);
    resolve(library, "MaxBeginNode", table.pMaxBeginNode);
    resolve(library, "MaxAddTriangles", table.pMaxAddTriangles);
    resolve(library, "VexaEndNode", table.pVexaEndNode);
    resolve(library, "VexaBeginNode", table.pVexaBeginNode);
    resolve(library, "MaxDeleteNode", table.pMaxDeleteNode);
    resolve(library, "SendCameraTransformFov", table.pSendCameraTransformFov);
    resolve(library, "AddScene", table.pAddScene);
    resolve(library, "SendScenes", table.pSendScenes);
    resolve(library, "SendLightsDataXml", table.pSendLightsDataXml);
    resolve(library, "ExportStart", table.pExportStart);
    resolve(library, "SaveToFile", table.pSaveToFile);
    resolve(library, "ExportEnd", table.pExportEnd);
    resolve(library, "VexaGetCid", table.pVexaGetCid);
    resolve(library, "VexaGetLogDir", table.pVexaGetLogDir);
    // The library stays loaded for the life of the process: the table's pointers lead into it.
    return table;
}

const RendererLibrary& rendererLibrary() {
    // Initialised once, even when threads race for the first call. A failed load is kept too: a
    // library that appears later is not picked up until the process restarts.
    static const RendererLibrary library = loadRendererLibrary(kRendererLibraryFileName);
    return library;
}

std::int32_t RendererLibrary::GetVexaRenderStatus(std::int32_t* scratch) const {
    if (pGetVexaRenderStatus == nullptr) {
        reportMissing("GetVexaRenderStatus");
        // 0 differs from the running status 4, so isRendererRunningQuietly() answers false.
        return kStatusNotRunning;
    }
    return pGetVexaRenderStatus(scratch);
}

// The caller must prepare the buffer, since nothing is written to it when the entry point is
// missing. rendererVersionText() zeroes it; the empty text then fails to parse and counts as an
// unsupported version.
void RendererLibrary::VexaGetRenderVersion(char16_t* buffer, std::int32_t capacity) const {
    if (pVexaGetRenderVersion == nullptr) {
        reportMissing("VexaGetRenderVersion");
        return;
    }
    pVexaGetRenderVersion(buffer, capacity);
}

bool RendererLibrary::SetVexaRenderPath(const char16_t* folder) const {
    if (pSetVexaRenderPath == nullptr) {
        reportMissing("SetVexaRenderPath");
        // With this answer recoverInstallationFolder() skips its second start and goes straight to
        // the dialog.
        return false;
    }
    return pSetVexaRenderPath(folder);
}

std::int32_t RendererLibrary::StartLinkVexaRender(const char16_t* projectFile) const {
    if (pStartLinkVexaRender == nullptr) {
        reportMissing("StartLinkVexaRender");
        // Must not be 0, which recoverInstallationFolder() takes as a successful start.
        return kUnavailableCode;
    }
    return pStartLinkVexaRender(projectFile);
}

// Takes the mode by address, so the caller needs a variable and cannot pass a literal.
void RendererLibrary::SetSyncMode(const std::int32_t* mode) const {
    if (pSetSyncMode == nullptr) {
        reportMissing("SetSyncMode");
        return;
    }
    pSetSyncMode(mode);
}

std::int32_t RendererLibrary::VexaInitMeshSyncClient(const char* address, std::int32_t port,
                                                     std::int32_t timeoutMs, const char* dccName) const {
    if (pVexaInitMeshSyncClient == nullptr) {
        reportMissing("VexaInitMeshSyncClient");
        // startRendererLink() has no case of its own for -1 and shows the unknown-error text.
        return kUnavailableCode;
    }
    return pVexaInitMeshSyncClient(address, port, timeoutMs, dccName);
}

Session RendererLibrary::CreateSession() const {
    if (pCreateSession == nullptr) {
        reportMissing("CreateSession");
        // 0 means no session; attachViewFollowing() refuses to attach with it.
        return 0;
    }
    return pCreateSession();
}

// The session is passed on unchecked, here and in the other wrappers that take one, so keeping 0
// or an ended session away is the caller's task.
void RendererLibrary::DestroySession(Session session) const {
    if (pDestroySession == nullptr) {
        reportMissing("DestroySession");
        return;
    }
    pDestroySession(session);
}

void RendererLibrary::DisConnect(Session session) const {
    if (pDisConnect == nullptr) {
        reportMissing("DisConnect");
        return;
    }
    pDisConnect(session);
}

void RendererLibrary::VexaSetSceneSettings(Session session, float unitScale, std::int32_t upAxis,
                                           std::int32_t flags) const {
    if (pVexaSetSceneSettings == nullptr) {
        reportMissing("VexaSetSceneSettings");
        return;
    }
    pVexaSetSceneSettings(session, unitScale, upAxis, flags);
}

void RendererLibrary::SetGenMatInstances(Session session, bool enable) const {
    if (pSetGenMatInstances == nullptr) {
        reportMissing("SetGenMatInstances");
        return;
    }
    pSetGenMatInstances(session, enable);
}

void RendererLibrary::SetModelFilePath(Session session, const char16_t* projectFile) const {
    if (pSetModelFilePath == nullptr) {
        reportMissing("SetModelFilePath");
        return;
    }
    pSetModelFilePath(session, projectFile);
}

std::int32_t RendererLibrary::VexaProcessedSyncConnect(Session session) const {
    if (pVexaProcessedSyncConnect == nullptr) {
        reportMissing("VexaProcessedSyncConnect");
        // Non-zero, so that a missing entry point cannot be mistaken for a connection.
        return kUnavailableCode;
    }
    return pVexaProcessedSyncConnect(session);
}

void RendererLibrary::VexaSendProcessed(Session session) const {
    if (pVexaSendProcessed == nullptr) {
        reportMissing("VexaSendProcessed");
        return;
    }
    pVexaSendProcessed(session);
}

// There is no result, so the caller cannot tell a material that was passed on from one dropped
// because the entry point is missing.
void RendererLibrary::AddMaterial(Session session, const char16_t* name, const char16_t* xml) const {
    if (pAddMaterial == nullptr) {
        reportMissing("AddMaterial");
        return;
    }
    pAddMaterial(session, name, xml);
}

void RendererLibrary::MaxBeginNode(Session session, const char16_t* node, const float* matrix,
                                   bool visible) const {
    if (pMaxBeginNode == nullptr) {
        reportMissing("MaxBeginNode");
        return;
    }
    pMaxBeginNode(session, node, matrix, visible);
}

// The three arrays go through as bare pointers; nothing here checks their lengths against
// triangleCount or uvComponents.
void RendererLibrary::MaxAddTriangles(Session session, const char16_t* material, std::int32_t triangleCount,
                                      const float* positions, const float* normals, const float* uvs,
                                      std::int32_t uvComponents) const {
    if (pMaxAddTriangles == nullptr) {
        reportMissing("MaxAddTriangles");
        return;
    }
    pMaxAddTriangles(session, material, triangleCount, positions, normals, uvs, uvComponents);
}

// Gets the session but no node, so this layer cannot check that a node was begun before.
void RendererLibrary::VexaEndNode(Session session) const {
    if (pVexaEndNode == nullptr) {
        reportMissing("VexaEndNode");
        return;
    }
    pVexaEndNode(session);
}

// Unlike MaxBeginNode, which takes a single text for the node, this passes a name and an id
// separately. Both are char16_t pointers with the matrix between them, so swapping them would
// compile.
void RendererLibrary::VexaBeginNode(Session session, const char16_t* name, const float* matrix,
                                    const char16_t* id, bool visible) const {
    if (pVexaBeginNode == nullptr) {
        reportMissing("VexaBeginNode");
        return;
    }
    pVexaBeginNode(session, name, matrix, id, visible);
}

void RendererLibrary::MaxDeleteNode(Session session, const char16_t* node) const {
    if (pMaxDeleteNode == nullptr) {
        reportMissing("MaxDeleteNode");
        return;
    }
    pMaxDeleteNode(session, node);
}

// MySightObserver::send() passes the data of a local pose, so the pointer is good only until the
// call returns.
void RendererLibrary::SendCameraTransformFov(Session session, const float* pose, float fov) const {
    if (pSendCameraTransformFov == nullptr) {
        reportMissing("SendCameraTransformFov");
        return;
    }
    pSendCameraTransformFov(session, pose, fov);
}

void RendererLibrary::AddScene(Session session, const char16_t* id, const char16_t* name, const float* pose,
                               float fov) const {
    if (pAddScene == nullptr) {
        reportMissing("AddScene");
        return;
    }
    pAddScene(session, id, name, pose, fov);
}

// Carries the project file but no scene data; scenes are handed over one at a time through
// AddScene.
void RendererLibrary::SendScenes(Session session, const char16_t* projectFile) const {
    if (pSendScenes == nullptr) {
        reportMissing("SendScenes");
        return;
    }
    pSendScenes(session, projectFile);
}

void RendererLibrary::SendLightsDataXml(Session session, const char16_t* projectFile,
                                        const char16_t* xml) const {
    if (pSendLightsDataXml == nullptr) {
        reportMissing("SendLightsDataXml");
        return;
    }
    pSendLightsDataXml(session, projectFile, xml);
}

// This, SaveToFile and ExportEnd are forwarded independently: no state is kept here, so the order
// of the calls rests with the caller.
void RendererLibrary::ExportStart(Session session) const {
    if (pExportStart == nullptr) {
        reportMissing("ExportStart");
        return;
    }
    pExportStart(session);
}

void RendererLibrary::SaveToFile(Session session, const char16_t* path) const {
    if (pSaveToFile == nullptr) {
        reportMissing("SaveToFile");
        return;
    }
    pSaveToFile(session, path);
}

void RendererLibrary::ExportEnd(Session session) const {
    if (pExportEnd == nullptr) {
        reportMissing("ExportEnd");
        return;
    }
    pExportEnd(session);
}

// Fills a char buffer, whereas VexaGetRenderVersion and VexaGetLogDir fill char16_t ones.
void RendererLibrary::VexaGetCid(char* buffer, std::int32_t capacity) const {
    if (pVexaGetCid == nullptr) {
        reportMissing("VexaGetCid");
        return;
    }
    pVexaGetCid(buffer, capacity);
}

// As with the other buffer calls, there is no result to show whether anything was written; a
// buffer zeroed beforehand reads as an empty text.
void RendererLibrary::VexaGetLogDir(char16_t* buffer, std::int32_t capacity) const {
    if (pVexaGetLogDir == nullptr) {
        reportMissing("VexaGetLogDir");
        return;
    }
    pVexaGetLogDir(buffer, capacity);
}

} // namespace renderer
