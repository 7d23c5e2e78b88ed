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

#include "CacheLines.hpp"
#include "MaterialDocument.hpp"
#include "NodeStore.hpp"

namespace standin {

using SessionHandle = std::uint64_t;

struct PassCall;
struct PassSegment;

// Where one thread builds its nodes in a session, one node after another: the thread's slot for as long
// as the session lives. While the session takes content and the slot has its segment of the session's
// pass log, the thread opens its nodes, adds their triangle lists and closes them under the slot's lock
// only. The stand-in's state lock is taken to open a node otherwise (which gives the slot its segment),
// to look at the slots, and to change whether they take content and which pass they log to (the session
// connected, disconnected, processed, exporting, destroyed or reset). Slots are made one after another
// for threads that run side by side: each has cache lines of its own, or the threads would fight over
// the line they share at every call.
struct alignas(kThreadSeparation) OpenNode {
    mutable SpinMutex mutex;      // guards every member below
    NodeMap::node_type entry;     // the node being built, in the form the session's nodes keep; empty
                                  // between nodes
    PassCall* passItem = nullptr; // its item in the pass log; nullptr without a pass
    // Where the thread's node items go in the session's pass; nullptr until a node opened under the state
    // lock finds the pass (and again whenever the pass changes).
    std::shared_ptr<PassSegment> passCalls;
    std::int64_t triangles = 0; // its triangles and lists so far, for its item when it is closed
    std::int32_t lists = 0;
    bool takesContent = false; // the session is live and connected or exporting
    // The session's nodes, where a closed node goes. Not an owner: a thread may hold its slot after the
    // session went (a reset), and must not keep the session's nodes alive; the store is only reached
    // while the slot takes content, which a reset or a destroyed session stops first.
    NodeStore* store = nullptr;

    bool building() const { return !entry.empty(); }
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
    OpenNodeMap openNodes; // one slot per building thread
    std::vector<Scene> scenes;
    std::vector<std::string> pendingSceneIds;                 // added since the last SendScenes, in order
    std::optional<std::vector<std::string>> lastSentSceneIds; // what the last SendScenes sent
    std::int32_t scenesSent = 0;
    std::string scenesProjectFile;
    std::vector<CameraPose> cameraHistory;
    std::optional<LightDocument> lights;
    std::int32_t lightDocumentsReceived = 0;
    std::vector<std::string> savedFiles;
};

// Whether the renderer takes content on the session now.
inline bool takesContent(const SessionState& session) {
    return !session.destroyed && (session.connected || session.exportMode);
}

nlohmann::json sessionToJson(const SessionState& session);

} // namespace standin
