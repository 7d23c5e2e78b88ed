// The inspection form of a session's state.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <mutex>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "SessionState.hpp"

namespace standin {

namespace {

nlohmann::json boundsOf(const Node& node) {
    constexpr float kHuge = std::numeric_limits<float>::max();
    std::array<float, 3> low{kHuge, kHuge, kHuge};
    std::array<float, 3> high{-kHuge, -kHuge, -kHuge};
    bool any = false;
    for (const auto& primitive : node.geometry.primitives) {
        const auto& positions = primitive.positions;
        // Positions are a flat x, y, z run; an incomplete corner at the end is passed over.
        // Corners (0, 0, 0), (2, 1, 0) and (-1, 3, 0) give min (-1, 0, 0) and max (2, 3, 0).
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

// The area of a list's kept triangles and how many of them face away from the side the list faces as a
// whole (the sum of its triangles' normals): a list that covers a flat face once has none. Null where
// the arrays are not kept.
std::pair<nlohmann::json, nlohmann::json> coverOf(const Primitive& primitive, const ListCall& list) {
    // A triangle is three corners of three floats, so firstKept 2 and kept 3 need 45 floats.
    // Triangles that came but were not kept give null; a list that had none goes on and gives area
    // 0 and backward 0.
    if (primitive.positions.size() < (std::size_t{list.firstKept} + list.kept) * 9 ||
        (list.kept == 0 && list.triangleCount > 0)) {
        return {nullptr, nullptr};
    }
    std::vector<std::array<double, 3>> normals(list.kept);
    std::array<double, 3> sum{};
    double area = 0;
    for (std::size_t t = 0; t < list.kept; ++t) {
        const float* p = primitive.positions.data() + (list.firstKept + t) * 9;
        const double u[3] = {double(p[3]) - p[0], double(p[4]) - p[1], double(p[5]) - p[2]};
        const double v[3] = {double(p[6]) - p[0], double(p[7]) - p[1], double(p[8]) - p[2]};
        auto& n = normals[t];
        // The cross product of two edges: its direction follows the corner order and its length is
        // twice the triangle's area, so big triangles weigh more in `sum`, and the length is
        // halved for `area`.
        n = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        for (std::size_t axis = 0; axis < 3; ++axis) {
            sum[axis] += n[axis];
        }
        area += std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) / 2;
    }
    const double sumSquared = sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2];
    std::int64_t backward = 0;
    // A negative product with the sum means facing away. Normals (0, 0, 2), (0, 0, 2) and (0, 0,
    // -1) sum to (0, 0, 3); the third gives -3, below -0.000009, so area is 2.5 and backward 1.
    // Where the normals cancel to exactly zero, every product is 0 and none counts.
    for (const auto& n : normals) {
        // Against the list's side by more than a millionth of its area: a sliver may come out either way.
        backward += n[0] * sum[0] + n[1] * sum[1] + n[2] * sum[2] < -1e-6 * sumSquared ? 1 : 0;
    }
    return {area, backward};
}

// Serves closed and open nodes alike and takes no lock itself; for an open one sessionToJson()
// holds the slot's.
nlohmann::json nodeToJson(const Node& node) {
    auto lists = nlohmann::json::array();
    // The calls as they arrived, though the node keeps their corners by material.
    for (const ListCall& list : node.geometry.lists) {
        // Lists of one material can share a primitive: firstKept and kept pick out the list's own
        // part, while the two flags are the primitive's and so equal for its lists. at() throws on
        // an index outside the primitives.
        const Primitive& primitive = node.geometry.primitives.at(list.primitive);
        auto [area, backward] = coverOf(primitive, list);
        lists.push_back({{"material", primitive.material},
                         {"triangles", list.triangleCount},
                         {"hasNormals", primitive.hasNormals},
                         {"hasUvs", primitive.hasUvs},
                         {"area", std::move(area)},
                         {"backward", std::move(backward)}});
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

// Numbers stay as they were sent, without the turn the preview applies; live cameras hold radians
// here and scenes degrees.
nlohmann::json poseToJson(const std::array<float, 9>& pose, float fov) {
    return {{"pose", pose}, {"fov", fov}};
}

} // namespace

// Takes only the slots' locks; the caller has to see to it that the rest of the state does not
// change meanwhile. An optional that is not set is written as null, which keeps it apart from
// zero, false or an empty list.
nlohmann::json sessionToJson(const SessionState& session) {
    auto materials = nlohmann::json::object();
    for (const auto& [name, material] : session.materials) {
        const auto& document = material.document;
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
        // The owning thread adds lists under this same lock, without the state lock, so the node
        // may not be read before it is held. It is let go after each slot.
        std::lock_guard lock(open->mutex);
        // Between nodes the handle is empty and node() must not be called.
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
    nlohmann::json lastSentScenes = nullptr;
    if (session.lastSentSceneIds) {
        lastSentScenes = *session.lastSentSceneIds;
    }
    nlohmann::json lights = nullptr;
    // The text as received, not parsed, so a document the preview cannot read still appears here.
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
