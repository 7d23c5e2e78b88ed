// Session calls of the stand-in: what the renderer holds for each session, built from the add-on's calls.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "GltfWriter.hpp"
#include "Standin.hpp"
#include "text.hpp"

namespace standin {
namespace {

constexpr std::array<float, 16> kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

nlohmann::json textArgument(const char16_t* text) {
    return text == nullptr ? nlohmann::json(nullptr) : nlohmann::json(toUtf8(text));
}

std::array<float, 9> poseOf(const float* pose) {
    std::array<float, 9> values{};
    if (pose != nullptr) {
        std::copy_n(pose, values.size(), values.begin());
    }
    return values;
}

// The thread's slot in the session it last opened a node in: its triangle lists and its end go there
// without the state lock while that session takes content.
struct Building {
    SessionHandle session = 0;
    std::shared_ptr<OpenNode> open;
    std::size_t listsOfLastNode = 0; // room made for the next node's lists at once
};

// A node of many lists gives no reason to make that much room for every later node.
constexpr std::size_t kMostListsReserved = 64;

Building& buildingOnThisThread() {
    thread_local Building building;
    return building;
}

} // namespace

template <class Act>
std::vector<Fault> Standin::onOpenNode(const char* call, SessionHandle session, CallRecord& entry,
                                       Act&& act) {
    if (const Building& building = buildingOnThisThread(); building.open && building.session == session) {
        std::lock_guard lock(building.open->mutex);
        if (building.open->takesContent && building.open->building()) {
            act(*building.open);
            return {};
        }
    }
    return onContent(call, session, entry, [&](SessionState& state) {
        const auto open = state.openNodes.find(std::this_thread::get_id());
        if (open != state.openNodes.end()) {
            std::lock_guard lock(open->second->mutex);
            if (open->second->building()) {
                act(*open->second);
                return;
            }
        }
        entry.set("ignored", "no open node on this thread");
    });
}

SessionHandle Standin::createSession() {
    SessionHandle handle = 0;
    {
        std::lock_guard lock(stateMutex_);
        handle = nextSession_++;
        SessionState& state = sessions_[handle];
        state.handle = handle;
        state.nodes = std::make_shared<NodeStore>(mostNodesHeld_);
    }
    record({{"call", "CreateSession"}, {"result", handle}});
    return handle;
}

void Standin::destroySession(SessionHandle session) {
    nlohmann::json entry{{"call", "DestroySession"}, {"session", session}};
    onSession(session, entry, [&](SessionState& state) {
        // Kept, marked destroyed, for inspection; nodes still being built are dropped.
        state.destroyed = true;
        state.connected = false;
        state.updating = false;
        dropOpenNodes(state);
        passes_.destroy(session);
    });
    record(std::move(entry));
}

void Standin::disconnect(SessionHandle session) {
    nlohmann::json entry{{"call", "DisConnect"}, {"session", session}};
    onSession(session, entry, [&](SessionState& state) {
        state.connected = false;
        state.updating = false;
        openNodesFollow(state);
        passes_.addCall(session, {PassCall::Kind::Disconnect, "DisConnect"});
        passes_.disconnect(session);
    });
    record(std::move(entry));
}

void Standin::setSceneSettings(SessionHandle session, float unitScale, std::int32_t upAxis,
                               std::int32_t flags) {
    nlohmann::json entry{{"call", "VexaSetSceneSettings"},
                         {"session", session},
                         {"unitScale", unitScale},
                         {"upAxis", upAxis},
                         {"flags", flags}};
    onSession(session, entry, [&](SessionState& state) {
        state.sceneSettings = SceneSettings{unitScale, upAxis, flags};
    });
    record(std::move(entry));
}

void Standin::setGenMatInstances(SessionHandle session, bool enable) {
    nlohmann::json entry{{"call", "SetGenMatInstances"}, {"session", session}, {"enable", enable}};
    onSession(session, entry, [&](SessionState& state) { state.genMatInstances = enable; });
    record(std::move(entry));
}

void Standin::setModelFilePath(SessionHandle session, const char16_t* projectFile) {
    nlohmann::json entry{
        {"call", "SetModelFilePath"}, {"session", session}, {"path", textArgument(projectFile)}};
    onSession(session, entry, [&](SessionState& state) { state.modelFilePath = toUtf8(projectFile); });
    record(std::move(entry));
}

std::int32_t Standin::processedSyncConnect(SessionHandle session) {
    constexpr std::int32_t kConnected = 0;
    constexpr std::int32_t kUpdating = 8; // the renderer is updating: the pass goes on, no DisConnect follows
    nlohmann::json entry{{"call", "VexaProcessedSyncConnect"}, {"session", session}};
    std::int32_t status = 0;
    std::vector<Fault> faults;
    {
        std::lock_guard lock(stateMutex_);
        SessionState* state = liveSessionLocked(session);
        if (state == nullptr) {
            // A session the renderer does not hold (never created, destroyed, or 0) has been lost.
            entry["unknownSession"] = true;
            status = config_.current(true)->unknownSessionConnectStatus;
        } else {
            status = config_.nextStatus(StatusSequence::Connect);
        }
        if (state != nullptr) {
            openNodesFollow(*state); // nodes opened from here on wait for the pass this connect begins
        }
        faults = passes_.connect(session, state, status);
        if (state != nullptr && (status == kConnected || status == kUpdating)) {
            state->connected = true;
            state->updating = status == kUpdating;
            if (status == kConnected) {
                ++state->connectCount;
            }
        }
        if (state != nullptr) {
            openNodesFollow(*state); // a new pass, or none
        }
    }
    entry["result"] = status;
    record(std::move(entry));
    recordFaults("VexaProcessedSyncConnect", faults);
    return status;
}

void Standin::sendProcessed(SessionHandle session) {
    CallRecord entry(journalingCalls(), [&](CallRecord& record) {
        record.set("call", "VexaSendProcessed");
        record.set("session", session);
    });
    const auto faults = onContent("VexaSendProcessed", session, entry, [&](SessionState& state) {
        entry.set("pass", ++state.processedPasses);
        mostNodesHeld_ = std::max(mostNodesHeld_, state.nodes->size());
        const bool updating = state.updating;
        if (updating) {
            // The connect's content ends here: the slots stop taking it before the pass is closed, so a
            // node another thread opens meanwhile is a fault, not an item after the pass's end.
            state.connected = false;
            state.updating = false;
            openNodesFollow(state);
        }
        passes_.addCall(session, {PassCall::Kind::Processed, "VexaSendProcessed"});
        passes_.sendProcessed(session, updating);
        preview_.passCompleted(state);
    });
    record(entry);
    recordFaults("VexaSendProcessed", faults);
}

void Standin::addMaterial(SessionHandle session, const char16_t* name, const char16_t* xml) {
    const std::string nameText = toUtf8(name);
    const std::string xmlText = toUtf8(xml);
    MaterialDocument document = parseMaterialDocument(xmlText);
    CallRecord entry(journalingCalls(), [&](CallRecord& record) {
        record.set("call", "AddMaterial");
        record.set("session", session);
        record.set("name", textArgument(name));
        record.set("xml", textArgument(xml));
    });
    if (!document.error.empty()) {
        entry.set("parseError", document.error);
    }
    const auto faults = onContent("AddMaterial", session, entry, [&](SessionState& state) {
        auto [position, inserted] = state.materials.try_emplace(nameText);
        entry.set("replaced", !inserted);
        if (inserted) {
            position->second.order = nextArrival();
        }
        position->second.xml = xmlText;
        position->second.document = std::move(document);
        passes_.addCall(session, {PassCall::Kind::Material, "AddMaterial", nameText});
    });
    record(entry);
    recordFaults("AddMaterial", faults);
}

void Standin::beginNode(const char* call, SessionHandle session, const char16_t* name, const float* matrix,
                        const char16_t* id, bool visible) {
    Node node;
    node.geometry.lists.reserve(buildingOnThisThread().listsOfLastNode);
    node.name = toUtf8(name);
    node.id = toUtf8(id);
    node.visible = visible;
    node.builderThread = callingThreadNumber();
    if (matrix != nullptr) {
        std::copy_n(matrix, node.matrix.size(), node.matrix.begin());
    } else {
        node.matrix = kIdentity;
    }
    CallRecord entry(journalingCalls(), [&](CallRecord& record) {
        record.set("call", call);
        record.set("session", session);
        record.set("node", textArgument(name));
        record.set("visible", visible);
        record.set("matrix", floatsToJson(matrix, 16));
    });
    if (id != nullptr) {
        entry.set("id", node.id);
    }
    // The matrix goes into the scene (and the mesh file) as sent: one with a value that is not finite is
    // refused here, as other unusable content is, and the thread's open node, if any, stays open.
    if (!std::all_of(node.matrix.begin(), node.matrix.end(),
                     [](float value) { return std::isfinite(value); })) {
        entry.set("ignored", "the matrix is not finite");
        const auto faults = onContent(call, session, entry, [](SessionState&) {});
        record(entry);
        recordFaults(call, faults);
        return;
    }
    // What the node needs is made before any lock is taken, its entry in the session's nodes included:
    // nodes are built by several threads at once, and allocating under the one lock would serialise them.
    PassCall item{PassCall::Kind::Node, call, node.name};
    if (id != nullptr) {
        item.id = node.id;
    }
    item.thread = node.builderThread;
    auto opened = nodeEntry(node.name, std::move(node));
    NodeMap::node_type released; // released once the locks are
    // Opens the node in the thread's slot, under the slot's lock. Without a segment of the session's pass
    // in the slot, the node is not in the pass log.
    const auto openIn = [&](OpenNode& slot) {
        if (slot.building()) {
            // One open node per thread: a second begin closes the first as an end would.
            entry.set("closedOpenNode", slot.node().name);
            released = slot.store->put(closeOpenNode(slot));
        }
        item.arrival = nextArrival();
        opened.mapped().order = item.arrival;
        slot.passItem = nullptr;
        if (slot.passCalls) {
            slot.passItem = &slot.passCalls->calls.emplace_back(std::move(item));
        }
        slot.triangles = 0;
        slot.lists = 0;
        slot.entry = std::move(opened);
    };
    // The thread's own slot in a session that takes content, with its segment of the pass: no state lock.
    if (const Building& building = buildingOnThisThread(); building.open && building.session == session) {
        bool openedInSlot = false;
        {
            std::lock_guard lock(building.open->mutex);
            if (building.open->takesContent && building.open->passCalls) {
                openIn(*building.open);
                openedInSlot = true;
            }
        }
        if (openedInSlot) {
            record(entry);
            return;
        }
    }
    std::shared_ptr<OpenNode> previousSlot; // released once the lock is, when the thread moves to another
    const auto faults = onContent(call, session, entry, [&](SessionState& state) {
        std::shared_ptr<OpenNode>& held = state.openNodes[std::this_thread::get_id()];
        if (!held) {
            held = std::make_shared<OpenNode>();
            held->store = state.nodes.get();
        }
        // The thread's record of its slot changes only when it moves to another session or slot: the
        // shared count is not touched for every node.
        Building& building = buildingOnThisThread();
        if (building.open != held) {
            previousSlot = std::exchange(building.open, held);
        }
        building.session = session;
        OpenNode& slot = *held;
        std::lock_guard lock(slot.mutex);
        slot.takesContent = takesContent(state);
        if (!slot.passCalls) {
            slot.passCalls = passes_.segmentFor(session, held);
        }
        openIn(slot);
    });
    record(entry);
    recordFaults(call, faults);
}

void Standin::addTriangles(SessionHandle session, const char16_t* material, std::int32_t triangleCount,
                           const float* positions, const float* normals, const float* uvs,
                           std::int32_t uvComponents) {
    std::string materialName = toUtf8(material); // converted once, for the record and the node
    CallRecord entry(journalingCalls(), [&](CallRecord& record) {
        record.set("call", "MaxAddTriangles");
        record.set("session", session);
        if (material == nullptr) {
            record.set("material", nullptr);
        } else {
            record.set("material", materialName);
        }
        record.set("triangles", triangleCount);
        record.set("uvComponents", uvComponents);
    });
    if (triangleCount <= 0 || positions == nullptr) {
        entry.set("ignored", triangleCount <= 0 ? "no triangles" : "no positions");
        const auto faults = onContent("MaxAddTriangles", session, entry, [](SessionState&) {});
        record(entry);
        recordFaults("MaxAddTriangles", faults);
        return;
    }
    // The corners go straight into the open node's arrays under its slot's lock, which only a change of
    // the session's state contends for: copying them first would copy every corner twice.
    const bool keepArrays = keepingTriangles();
    const TriangleInput input{triangleCount, positions, normals, uvs, uvComponents};
    const auto addTo = [&](OpenNode& open) {
        entry.set("node", open.node().name);
        open.triangles += triangleCount;
        ++open.lists;
        open.node().geometry.append(std::move(materialName), input, keepArrays);
    };
    const auto faults = onOpenNode("MaxAddTriangles", session, entry, addTo);
    record(entry);
    recordFaults("MaxAddTriangles", faults);
}

void Standin::endNode(SessionHandle session) {
    CallRecord entry(journalingCalls(), [&](CallRecord& record) {
        record.set("call", "VexaEndNode");
        record.set("session", session);
    });
    NodeMap::node_type replaced; // released once the locks are
    // Under the slot's lock, which keeps the session (and its nodes) from going meanwhile: the node goes
    // into the session's nodes, whose store has locks of its own.
    const auto close = [&](OpenNode& open) {
        NodeMap::node_type node = closeOpenNode(open);
        node.mapped().geometry.shrink();
        const std::size_t listCount = node.mapped().geometry.lists.size();
        entry.set("node", node.key());
        entry.set("triangles", node.mapped().triangleCount());
        replaced = open.store->put(std::move(node));
        entry.set("replaced", !replaced.empty());
        buildingOnThisThread().listsOfLastNode = std::min<std::size_t>(listCount, kMostListsReserved);
    };
    const auto faults = onOpenNode("VexaEndNode", session, entry, close);
    record(entry);
    recordFaults("VexaEndNode", faults);
}

void Standin::dropOpenNodes(SessionState& state) {
    for (const auto& [thread, open] : state.openNodes) {
        std::lock_guard lock(open->mutex);
        open->takesContent = false;
        open->entry = {};
        open->passItem = nullptr;
        open->passCalls = nullptr;
    }
    state.openNodes.clear();
}

void Standin::openNodesFollow(SessionState& state) {
    const bool takes = takesContent(state);
    for (const auto& [thread, open] : state.openNodes) {
        std::lock_guard lock(open->mutex);
        open->takesContent = takes;
        open->passCalls = nullptr; // the next node finds the session's pass under the state lock
    }
}

NodeMap::node_type Standin::closeOpenNode(OpenNode& open) {
    if (open.passItem != nullptr) {
        open.passItem->closeNode(open.triangles, open.lists);
        open.passItem = nullptr;
    }
    return std::move(open.entry);
}

void Standin::deleteNode(SessionHandle session, const char16_t* node) {
    CallRecord entry(journalingCalls(), [&](CallRecord& record) {
        record.set("call", "MaxDeleteNode");
        record.set("session", session);
        record.set("node", textArgument(node));
    });
    const auto faults = onContent("MaxDeleteNode", session, entry, [&](SessionState& state) {
        const std::string name = toUtf8(node);
        entry.set("existed", state.nodes->erase(name));
        passes_.addCall(session, {PassCall::Kind::DeleteNode, "MaxDeleteNode", name});
    });
    record(entry);
    recordFaults("MaxDeleteNode", faults);
}

void Standin::sendCamera(SessionHandle session, const float* pose, float fov) {
    nlohmann::json entry{{"call", "SendCameraTransformFov"},
                         {"session", session},
                         {"pose", floatsToJson(pose, 9)},
                         {"fov", fov}};
    onSession(session, entry, [&](SessionState& state) {
        state.cameraHistory.push_back({poseOf(pose), fov});
        preview_.viewChanged(state);
    });
    record(std::move(entry));
}

void Standin::addScene(SessionHandle session, const char16_t* id, const char16_t* name, const float* pose,
                       float fov) {
    nlohmann::json entry{{"call", "AddScene"},
                         {"session", session},
                         {"id", textArgument(id)},
                         {"name", textArgument(name)},
                         {"pose", floatsToJson(pose, 9)},
                         {"fov", fov}};
    onSession(session, entry, [&](SessionState& state) {
        Scene scene{toUtf8(id), toUtf8(name), poseOf(pose), fov, false};
        const auto same = std::find_if(state.scenes.begin(), state.scenes.end(),
                                       [&](const Scene& existing) { return existing.id == scene.id; });
        entry["replaced"] = same != state.scenes.end();
        if (std::find(state.pendingSceneIds.begin(), state.pendingSceneIds.end(), scene.id) ==
            state.pendingSceneIds.end()) {
            state.pendingSceneIds.push_back(scene.id);
        }
        if (same != state.scenes.end()) {
            *same = std::move(scene);
        } else {
            state.scenes.push_back(std::move(scene));
        }
        preview_.viewChanged(state);
    });
    record(std::move(entry));
}

void Standin::sendScenes(SessionHandle session, const char16_t* projectFile) {
    nlohmann::json entry{
        {"call", "SendScenes"}, {"session", session}, {"projectFile", textArgument(projectFile)}};
    onSession(session, entry, [&](SessionState& state) {
        for (auto& scene : state.scenes) {
            scene.sent = true;
        }
        ++state.scenesSent;
        state.scenesProjectFile = toUtf8(projectFile);
        entry["scenes"] = state.scenes.size();
        entry["batch"] = state.pendingSceneIds.size();
        state.lastSentSceneIds = std::move(state.pendingSceneIds);
        state.pendingSceneIds.clear();
        preview_.viewChanged(state);
    });
    record(std::move(entry));
}

void Standin::sendLights(SessionHandle session, const char16_t* projectFile, const char16_t* xml) {
    nlohmann::json entry{{"call", "SendLightsDataXml"},
                         {"session", session},
                         {"projectFile", textArgument(projectFile)},
                         {"xml", textArgument(xml)}};
    onSession(session, entry, [&](SessionState& state) {
        state.lights = LightDocument{toUtf8(projectFile), toUtf8(xml)};
        ++state.lightDocumentsReceived;
        preview_.viewChanged(state);
    });
    record(std::move(entry));
}

void Standin::setExportMode(const char* call, SessionHandle session, bool on) {
    nlohmann::json entry{{"call", call}, {"session", session}};
    onSession(session, entry, [&](SessionState& state) {
        state.exportMode = on;
        openNodesFollow(state);
    });
    record(std::move(entry));
}

void Standin::saveToFile(SessionHandle session, const char16_t* path) {
    const std::string target = toUtf8(path);
    nlohmann::json entry{{"call", "SaveToFile"}, {"session", session}, {"path", textArgument(path)}};
    onSession(session, entry, [&](SessionState& state) {
        std::string error;
        if (target.empty()) {
            error = "no path";
        } else if (config_.current()->saveFails) {
            error = "saving is switched off by the configuration";
        } else {
            // The path as the add-on gave it (UTF-16): on Windows a narrow path would be read in the ANSI
            // code page.
            error = writeSessionGlb(state, std::filesystem::path(std::u16string(path)));
        }
        entry["result"] = error.empty();
        if (!error.empty()) {
            entry["error"] = error;
            return;
        }
        state.savedFiles.push_back(target);
        entry["nodes"] = state.nodes->size();
        entry["materials"] = state.materials.size();
    });
    record(std::move(entry));
}

} // namespace standin
