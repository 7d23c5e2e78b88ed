#pragma once
// What the renderer holds for one session: materials, nodes with their triangle lists, scenes, camera
// poses, the light document and the session's modes. Texts are UTF-8.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "MaterialDocument.hpp"
#include "NodeStore.hpp"

namespace standin {

using SessionHandle = std::uint64_t;

// A node one thread is building. That thread adds its triangle lists under the node's own lock, without
// the stand-in's state lock, which is taken to open and close the node, to look at it, and to change
// whether it takes content (its session connected, disconnected, exporting, destroyed or reset).
struct OpenNode {
    mutable SpinMutex mutex;             // guards every member below
    NodeMap::node_type entry;            // the node, already in the form the session's nodes keep
    std::shared_ptr<NodeStore> store;    // where it goes when it is closed
    bool takesContent = false;           // its session is live and connected or exporting
    std::int64_t uncountedTriangles = 0; // added since its pass item was last brought up to date
    std::int32_t uncountedLists = 0;

    Node& node() { return entry.mapped(); }
    const Node& node() const { return entry.mapped(); }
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
    using OpenNodeMap = std::map<std::thread::id, std::shared_ptr<OpenNode>>;
    // By name; `order` gives the order of arrival. A copy of the state shares it: copy it as well when the
    // copy must not change with the session (the preview's).
    std::shared_ptr<NodeStore> nodes = std::make_shared<NodeStore>();
    OpenNodeMap openNodes; // one per building thread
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

// Whether the renderer takes content on the session now.
inline bool takesContent(const SessionState& session) {
    return !session.destroyed && (session.connected || session.exportMode);
}

nlohmann::json sessionToJson(const SessionState& session);

} // namespace standin
