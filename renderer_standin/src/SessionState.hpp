#pragma once
// What the renderer holds for one session: materials, nodes with their triangle lists, scenes, camera
// poses, the light document and the session's modes. Texts are UTF-8.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "MaterialDocument.hpp"

namespace standin {

using SessionHandle = std::uint64_t;

struct TriangleList {
    std::string material;
    std::int32_t triangleCount = 0;
    std::vector<float> positions; // 9 per triangle
    std::vector<float> normals;   // 9 per triangle, or empty when none were sent
    std::vector<float> uvs;       // 6 per triangle (the first two components of each corner), or empty
};

// Where a node's item lives in the pass log: the pass and the call within it.
struct PassNodeRef {
    std::size_t pass = 0;
    std::size_t call = 0;
};

struct Node {
    std::string name;
    std::string id; // VexaBeginNode's id; empty for MaxBeginNode
    std::array<float, 16> matrix{};
    bool visible = true;
    std::uint64_t order = 0;        // when it was opened, for a stable output order
    std::int32_t builderThread = 0; // the journal's number of the thread that built it
    std::vector<TriangleList> lists;
    std::optional<PassNodeRef> passCall; // its item in the pass that was open when it began

    std::int64_t triangleCount() const;
};

struct Material {
    std::string xml;
    MaterialDocument document;
    std::uint64_t order = 0;
};

struct Scene {
    std::string id;
    std::string name;
    std::array<float, 9> pose{};
    float fov = 0.0f;
    bool sent = false;
};

struct CameraPose {
    std::array<float, 9> pose{};
    float fov = 0.0f;
};

struct SceneSettings {
    float unitScale = 0.0f;
    std::int32_t upAxis = 0;
    std::int32_t flags = 0;
};

struct LightDocument {
    std::string projectFile;
    std::string xml;
};

struct SessionState {
    SessionHandle handle = 0;
    bool destroyed = false; // kept for inspection; the renderer no longer answers for it
    bool connected = false;
    bool updating = false; // connected by a connect answering 8: until VexaSendProcessed
    std::int32_t connectCount = 0;
    std::int32_t processedPasses = 0;
    bool exportMode = false;
    std::optional<SceneSettings> sceneSettings;
    std::optional<bool> genMatInstances;
    std::string modelFilePath;
    std::map<std::string, Material> materials;
    std::unordered_map<std::string, Node> nodes; // by name; `order` gives the order of arrival
    std::map<std::thread::id, Node> openNodes;   // one per building thread
    std::vector<Scene> scenes;
    std::vector<std::string> pendingSceneIds;                 // added since the last SendScenes, in order
    std::optional<std::vector<std::string>> lastSentSceneIds; // what the last SendScenes sent
    std::int32_t scenesSent = 0;
    std::string scenesProjectFile;
    std::vector<CameraPose> cameraHistory;
    std::optional<LightDocument> lights;
    std::int32_t lightDocumentsReceived = 0;
    std::vector<std::string> savedFiles;
    std::uint64_t nextOrder = 1;
};

nlohmann::json sessionToJson(const SessionState& session);

} // namespace standin
