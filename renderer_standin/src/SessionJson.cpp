// The inspection form of a session's state.
#include <algorithm>
#include <limits>
#include <mutex>

#include <nlohmann/json.hpp>

#include "SessionState.hpp"

namespace standin {

namespace {

// The box around the stored positions of all the node's primitives; the node's matrix is not
// applied. A node without a complete point gives null.
nlohmann::json boundsOf(const Node& node) {
    constexpr float kHuge = std::numeric_limits<float>::max();
    // The limits start inside out, so the first point replaces both. Without any point they would
    // go out as a huge inverted box, which is why a separate flag decides on null.
    std::array<float, 3> low{kHuge, kHuge, kHuge};
    std::array<float, 3> high{-kHuge, -kHuge, -kHuge};
    bool any = false;
    for (const auto& primitive : node.geometry.primitives) {
        const auto& positions = primitive.positions;
        // Testing i + 2 keeps the loop inside the array, also when it is empty or its length is no
        // multiple of 3: with 7 floats, points start at 0 and 3 and the last float is ignored.
        for (std::size_t i = 0; i + 2 < positions.size(); i += 3) {
            for (std::size_t axis = 0; axis < 3; ++axis) {
                low[axis] = std::min(low[axis], positions[i + axis]);
                high[axis] = std::max(high[axis], positions[i + axis]);
            }
            any = true;
        }
    }
    return any ? nlohmann::json{{"min", low}, {"max", high}} : nlohmann::json(nullptr);
}

// The caller must keep the node from changing meanwhile; for a node still being built that means
// holding its slot's lock.
nlohmann::json nodeToJson(const Node& node) {
    auto lists = nlohmann::json::array();
    // The calls as they arrived, though the node keeps their corners by material.
    for (const ListCall& list : node.geometry.lists) {
        // The index must name one of the node's primitives, or at() throws. Lists that share a
        // primitive report the same material and the same normal and uv flags; only the triangle
        // count is their own.
        const Primitive& primitive = node.geometry.primitives.at(list.primitive);
        lists.push_back({{"material", primitive.material},
                         {"triangles", list.triangleCount},
                         {"hasNormals", primitive.hasNormals},
                         {"hasUvs", primitive.hasUvs}});
    }
    return {{"name", node.name},
            {"id", node.id},
            {"visible", node.visible},
            {"matrix", node.matrix},
            {"thread", node.builderThread},
            {"triangles", node.triangleCount()},
            {"lists", std::move(lists)},
            {"bounds", boundsOf(node)}};
}

// Both values go out as received: still in centimetres with x mirrored, and a camera's field of
// view in radians while a scene's is in degrees. The conversion belongs to previewViewOf.
nlohmann::json poseToJson(const std::array<float, 9>& pose, float fov) {
    return {{"pose", pose}, {"fov", fov}};
}

} // namespace

// Reads the whole session, so the caller holds the state lock. That alone does not cover nodes
// under construction, whose slots are locked one by one below.
nlohmann::json sessionToJson(const SessionState& session) {
    auto materials = nlohmann::json::object();
    for (const auto& [name, material] : session.materials) {
        const auto& document = material.document;
        // Null tells a document without a diffuse colour from one whose colour is black.
        nlohmann::json color = nullptr;
        if (document.diffuseColor) {
            color = *document.diffuseColor;
        }
        materials[name] = {
            {"xml", material.xml},   {"documentName", document.name},   {"opacity", document.opacity},
            {"diffuseColor", color}, {"texture", document.texturePath}, {"parseError", document.error}};
    }
    auto nodes = nlohmann::json::object();
    session.nodes->forEach(
        [&](const std::string& name, const Node& node) { nodes[name] = nodeToJson(node); });
    auto openNodes = nlohmann::json::array();
    for (const auto& [thread, open] : session.openNodes) {
        // The building thread adds its triangle lists under this lock only, so the state lock
        // would not keep the node from growing while it is read.
        std::lock_guard lock(open->mutex);
        // Between two nodes the slot's entry is empty, and node() may not be called on an empty
        // entry.
        if (open->building()) {
            openNodes.push_back(nodeToJson(open->node()));
        }
    }
    auto scenes = nlohmann::json::array();
    for (const auto& scene : session.scenes) {
        auto entry = poseToJson(scene.pose, scene.fov);
        entry["id"] = scene.id;
        entry["name"] = scene.name;
        entry["sent"] = scene.sent;
        scenes.push_back(std::move(entry));
    }
    auto cameras = nlohmann::json::array();
    for (const auto& camera : session.cameraHistory) {
        cameras.push_back(poseToJson(camera.pose, camera.fov));
    }
    nlohmann::json settings = nullptr;
    if (session.sceneSettings) {
        settings = {{"unitScale", session.sceneSettings->unitScale},
                    {"upAxis", session.sceneSettings->upAxis},
                    {"flags", session.sceneSettings->flags}};
    }
    // Null means that no scene list was sent yet, an empty array that the last one sent was empty.
    // The other optional values here use null in the same way, so a setting of 0 or false stays
    // distinct from one never received.
    nlohmann::json lastSentScenes = nullptr;
    if (session.lastSentSceneIds) {
        lastSentScenes = *session.lastSentSceneIds;
    }
    nlohmann::json lights = nullptr;
    if (session.lights) {
        lights = {{"projectFile", session.lights->projectFile}, {"xml", session.lights->xml}};
    }
    nlohmann::json genMatInstances = nullptr;
    if (session.genMatInstances) {
        genMatInstances = *session.genMatInstances;
    }
    return {{"session", session.handle},
            {"destroyed", session.destroyed},
            {"connected", session.connected},
            {"updating", session.updating},
            {"connectCount", session.connectCount},
            {"processedPasses", session.processedPasses},
            {"exportMode", session.exportMode},
            {"sceneSettings", std::move(settings)},
            {"genMatInstances", std::move(genMatInstances)},
            {"modelFilePath", session.modelFilePath},
            {"materials", std::move(materials)},
            {"nodes", std::move(nodes)},
            {"openNodes", std::move(openNodes)},
            {"scenes", std::move(scenes)},
            {"scenesSent", session.scenesSent},
            {"lastSentScenes", std::move(lastSentScenes)},
            {"scenesProjectFile", session.scenesProjectFile},
            {"cameraHistory", std::move(cameras)},
            {"lights", std::move(lights)},
            {"lightDocumentsReceived", session.lightDocumentsReceived},
            {"savedFiles", session.savedFiles}};
}

} // namespace standin
