#pragma once
// The entry points of the renderer client library as the stand-in exports them (C linkage, looked up by
// name at run time). Texts are NUL-terminated UTF-16 except where `char` is used (ASCII).

#include <cstdint>

#if defined(_WIN32)
#define VEXAPLUGIN_API __declspec(dllexport)
#else
#define VEXAPLUGIN_API __attribute__((visibility("default")))
#endif

extern "C" {

// The renderer and the link to it.
VEXAPLUGIN_API std::int32_t GetVexaRenderStatus(std::int32_t* scratch);
VEXAPLUGIN_API void VexaGetRenderVersion(char16_t* buffer, std::int32_t capacity);
VEXAPLUGIN_API bool SetVexaRenderPath(const char16_t* folder);
VEXAPLUGIN_API std::int32_t StartLinkVexaRender(const char16_t* projectFile);
VEXAPLUGIN_API void SetSyncMode(const std::int32_t* mode);
VEXAPLUGIN_API std::int32_t VexaInitMeshSyncClient(const char* address, std::int32_t port,
                                                   std::int32_t timeoutMs, const char* dccName);
VEXAPLUGIN_API void VexaGetCid(char* buffer, std::int32_t capacity);
VEXAPLUGIN_API void VexaGetLogDir(char16_t* buffer, std::int32_t capacity);

// Sessions.
VEXAPLUGIN_API std::uint64_t CreateSession();
VEXAPLUGIN_API void DestroySession(std::uint64_t session);
VEXAPLUGIN_API void DisConnect(std::uint64_t session);
VEXAPLUGIN_API void VexaSetSceneSettings(std::uint64_t session, float unitScale, std::int32_t upAxis,
                                         std::int32_t flags);
VEXAPLUGIN_API void SetGenMatInstances(std::uint64_t session, bool enable);
VEXAPLUGIN_API void SetModelFilePath(std::uint64_t session, const char16_t* projectFile);
VEXAPLUGIN_API std::int32_t VexaProcessedSyncConnect(std::uint64_t session);
VEXAPLUGIN_API void VexaSendProcessed(std::uint64_t session);

// Scene content.
VEXAPLUGIN_API void AddMaterial(std::uint64_t session, const char16_t* name, const char16_t* xml);
VEXAPLUGIN_API void MaxBeginNode(std::uint64_t session, const char16_t* node, const float* matrix,
                                 bool visible);
VEXAPLUGIN_API void MaxAddTriangles(std::uint64_t session, const char16_t* material,
                                    std::int32_t triangleCount, const float* positions, const float* normals,
                                    const float* uvs, std::int32_t uvComponents);
VEXAPLUGIN_API void VexaEndNode(std::uint64_t session);
VEXAPLUGIN_API void VexaBeginNode(std::uint64_t session, const char16_t* name, const float* matrix,
                                  const char16_t* id, bool visible);
VEXAPLUGIN_API void MaxDeleteNode(std::uint64_t session, const char16_t* node);
VEXAPLUGIN_API void SendCameraTransformFov(std::uint64_t session, const float* pose, float fov);
VEXAPLUGIN_API void AddScene(std::uint64_t session, const char16_t* id, const char16_t* name,
                             const float* pose, float fov);
VEXAPLUGIN_API void SendScenes(std::uint64_t session, const char16_t* projectFile);
VEXAPLUGIN_API void SendLightsDataXml(std::uint64_t session, const char16_t* projectFile,
                                      const char16_t* xml);
VEXAPLUGIN_API void ExportStart(std::uint64_t session);
VEXAPLUGIN_API void SaveToFile(std::uint64_t session, const char16_t* path);
VEXAPLUGIN_API void ExportEnd(std::uint64_t session);

// Inspection, for tests and scenarios (not part of the renderer's library). Returned texts stay valid
// until the next inspection call on the same thread.
VEXAPLUGIN_API const char* VexaStandin_JournalJson();
VEXAPLUGIN_API const char* VexaStandin_SessionJson(std::uint64_t session);
VEXAPLUGIN_API const char* VexaStandin_StateJson();
VEXAPLUGIN_API void VexaStandin_Reset();
VEXAPLUGIN_API void VexaStandin_ReloadConfig();
// Merges configuration keys (a JSON object) over the configuration in force; false when refused.
VEXAPLUGIN_API bool VexaStandin_SetConfigJson(const char* json);
// The journal's number of the calling thread.
VEXAPLUGIN_API std::int32_t VexaStandin_ThreadNumber();
VEXAPLUGIN_API const char* VexaStandin_PassesJson();
VEXAPLUGIN_API const char* VexaStandin_FaultsJson();
// The preview page: {"address": "http://127.0.0.1:N/" or null, "scenes": N, "error": ...}; starts it when
// the configuration asks for it (docs/preview.md).
VEXAPLUGIN_API const char* VexaStandin_PreviewJson();
}
