#pragma once
// The renderer client library, loaded at run time by its bare file name and never unloaded.
// Every entry point the add-on calls has one pointer here and one wrapper of the same name. A wrapper
// whose entry point is missing (library absent, or an older library without that name) never calls
// through a null pointer: it answers as "renderer not available" (status 0 = not running, empty
// texts, session 0, false, non-zero start/connect codes) and the first such call is logged once.

#include <cstdint>
#include <string>

namespace renderer {

using Session = std::uint64_t; // 0 = none

// The library's file name on this platform, used alike by the loader, the clean-up and the swap.
#ifdef _WIN32
inline constexpr const char* kRendererLibraryFileName = "vexaplugin.dll";
#else
inline constexpr const char* kRendererLibraryFileName = "libvexaplugin.so";
#endif

// GetVexaRenderStatus: only "running" is read.
inline constexpr std::int32_t kStatusNotRunning = 0; // also the answer when the entry point is missing
inline constexpr std::int32_t kStatusRunning = 4;

// StartLinkVexaRender: the renderer was started for the project.
inline constexpr std::int32_t kStartLinkStarted = 0;

// The codes of VexaInitMeshSyncClient (the mesh-sync client's start) and VexaProcessedSyncConnect (the
// session's connection), as the add-on reads them; any other code (7 among them) is an unknown error.
inline constexpr std::int32_t kLinkReady = 0;                 // client started, or session connected
inline constexpr std::int32_t kLinkRendererOutdated = 1;      // no renderer new enough
inline constexpr std::int32_t kLinkRendering2 = 2;            // the renderer is busy rendering (three codes)
inline constexpr std::int32_t kLinkRendererFolderUnknown = 3; // installed where the library does not look
inline constexpr std::int32_t kLinkRendering4 = 4;
inline constexpr std::int32_t kLinkRendering5 = 5;
inline constexpr std::int32_t kLinkSessionLost = 6;
inline constexpr std::int32_t kLinkUpdating = 8; // the renderer is updating; a pass still goes on
inline constexpr std::int32_t kLinkDisconnected = 9;

// StartLinkVexaRender, VexaInitMeshSyncClient and VexaProcessedSyncConnect when the entry point is missing.
inline constexpr std::int32_t kUnavailableCode = -1;

extern "C" {
using PFN_GetVexaRenderStatus = std::int32_t (*)(std::int32_t* scratch);
using PFN_VexaGetRenderVersion = void (*)(char16_t* buffer, std::int32_t capacity);
using PFN_SetVexaRenderPath = bool (*)(const char16_t* folder);
using PFN_StartLinkVexaRender = std::int32_t (*)(const char16_t* projectFile);
using PFN_SetSyncMode = void (*)(const std::int32_t* mode);
using PFN_VexaInitMeshSyncClient = std::int32_t (*)(const char* address, std::int32_t port,
                                                    std::int32_t timeoutMs, const char* dccName);
using PFN_CreateSession = Session (*)();
using PFN_SessionCall = void (*)(Session session);
using PFN_SessionStatus = std::int32_t (*)(Session session);
using PFN_VexaSetSceneSettings = void (*)(Session session, float unitScale, std::int32_t upAxis,
                                          std::int32_t flags);
using PFN_SetGenMatInstances = void (*)(Session session, bool enable);
using PFN_SessionText = void (*)(Session session, const char16_t* text);
using PFN_AddMaterial = void (*)(Session session, const char16_t* name, const char16_t* xml);
using PFN_MaxBeginNode = void (*)(Session session, const char16_t* node, const float* matrix, bool visible);
using PFN_MaxAddTriangles = void (*)(Session session, const char16_t* material, std::int32_t triangleCount,
                                     const float* positions, const float* normals, const float* uvs,
                                     std::int32_t uvComponents);
using PFN_VexaBeginNode = void (*)(Session session, const char16_t* name, const float* matrix,
                                   const char16_t* id, bool visible);
using PFN_SendCameraTransformFov = void (*)(Session session, const float* pose, float fov);
using PFN_AddScene = void (*)(Session session, const char16_t* id, const char16_t* name, const float* pose,
                              float fov);
using PFN_SendLightsDataXml = void (*)(Session session, const char16_t* projectFile, const char16_t* xml);
using PFN_VexaGetCid = void (*)(char* buffer, std::int32_t capacity);
using PFN_VexaGetLogDir = void (*)(char16_t* buffer, std::int32_t capacity);
}

struct RendererLibrary {
    bool loaded = false; // the library file itself was found

    PFN_GetVexaRenderStatus pGetVexaRenderStatus = nullptr;
    PFN_VexaGetRenderVersion pVexaGetRenderVersion = nullptr;
    PFN_SetVexaRenderPath pSetVexaRenderPath = nullptr;
    PFN_StartLinkVexaRender pStartLinkVexaRender = nullptr;
    PFN_SetSyncMode pSetSyncMode = nullptr;
    PFN_VexaInitMeshSyncClient pVexaInitMeshSyncClient = nullptr;
    PFN_CreateSession pCreateSession = nullptr;
    PFN_SessionCall pDestroySession = nullptr;
    PFN_SessionCall pDisConnect = nullptr;
    PFN_VexaSetSceneSettings pVexaSetSceneSettings = nullptr;
    PFN_SetGenMatInstances pSetGenMatInstances = nullptr;
    PFN_SessionText pSetModelFilePath = nullptr;
    PFN_SessionStatus pVexaProcessedSyncConnect = nullptr;
    PFN_SessionCall pVexaSendProcessed = nullptr;
    PFN_AddMaterial pAddMaterial = nullptr;
    PFN_MaxBeginNode pMaxBeginNode = nullptr;
    PFN_MaxAddTriangles pMaxAddTriangles = nullptr;
    PFN_SessionCall pVexaEndNode = nullptr;
    PFN_VexaBeginNode pVexaBeginNode = nullptr;
    PFN_SessionText pMaxDeleteNode = nullptr;
    PFN_SendCameraTransformFov pSendCameraTransformFov = nullptr;
    PFN_AddScene pAddScene = nullptr;
    PFN_SessionText pSendScenes = nullptr;
    PFN_SendLightsDataXml pSendLightsDataXml = nullptr;
    PFN_SessionCall pExportStart = nullptr;
    PFN_SessionText pSaveToFile = nullptr;
    PFN_SessionCall pExportEnd = nullptr;
    PFN_VexaGetCid pVexaGetCid = nullptr;
    PFN_VexaGetLogDir pVexaGetLogDir = nullptr;

    // Wrappers (same names as the entry points).
    std::int32_t GetVexaRenderStatus(std::int32_t* scratch) const;
    void VexaGetRenderVersion(char16_t* buffer, std::int32_t capacity) const; // untouched when missing
    bool SetVexaRenderPath(const char16_t* folder) const;
    std::int32_t StartLinkVexaRender(const char16_t* projectFile) const;
    void SetSyncMode(const std::int32_t* mode) const;
    std::int32_t VexaInitMeshSyncClient(const char* address, std::int32_t port, std::int32_t timeoutMs,
                                        const char* dccName) const;
    Session CreateSession() const;
    void DestroySession(Session session) const;
    void DisConnect(Session session) const;
    void VexaSetSceneSettings(Session session, float unitScale, std::int32_t upAxis,
                              std::int32_t flags) const;
    void SetGenMatInstances(Session session, bool enable) const;
    void SetModelFilePath(Session session, const char16_t* projectFile) const;
    std::int32_t VexaProcessedSyncConnect(Session session) const;
    void VexaSendProcessed(Session session) const;
    void AddMaterial(Session session, const char16_t* name, const char16_t* xml) const;
    void MaxBeginNode(Session session, const char16_t* node, const float* matrix, bool visible) const;
    void MaxAddTriangles(Session session, const char16_t* material, std::int32_t triangleCount,
                         const float* positions, const float* normals, const float* uvs,
                         std::int32_t uvComponents) const;
    void VexaEndNode(Session session) const;
    void VexaBeginNode(Session session, const char16_t* name, const float* matrix, const char16_t* id,
                       bool visible) const;
    void MaxDeleteNode(Session session, const char16_t* node) const;
    void SendCameraTransformFov(Session session, const float* pose, float fov) const;
    void AddScene(Session session, const char16_t* id, const char16_t* name, const float* pose,
                  float fov) const;
    void SendScenes(Session session, const char16_t* projectFile) const;
    void SendLightsDataXml(Session session, const char16_t* projectFile, const char16_t* xml) const;
    void ExportStart(Session session) const;
    void SaveToFile(Session session, const char16_t* path) const;
    void ExportEnd(Session session) const;
    void VexaGetCid(char* buffer, std::int32_t capacity) const;        // untouched when missing
    void VexaGetLogDir(char16_t* buffer, std::int32_t capacity) const; // untouched when missing
};

// Loads the library `fileName` (bare name: the platform's search order) and resolves every entry point.
RendererLibrary loadRendererLibrary(const char* fileName);

// The process-wide table: loaded by the bare file name on first use (thread-safe), never unloaded.
const RendererLibrary& rendererLibrary();

} // namespace renderer
