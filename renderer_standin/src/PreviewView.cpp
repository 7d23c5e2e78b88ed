/*
 * Turns what the session holds about cameras, scenes and lights into the frame of the scene's glTF
 * file, and the result into JSON. previewViewOf() sends poses through viewPointOf() and the light
 * XML through lightsOf(); both end in sceneFramePoint(), which swaps axes and then applies the
 * up-axis turn, so a camera and a light at one host point land together. Nothing is kept between
 * calls. A light document that cannot be read costs only the lights.
 */
#include "PreviewView.hpp"

#include <sstream>
#include <stdexcept>

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>
#include <nlohmann/json.hpp>

#include "DecimalText.hpp"

namespace standin {
namespace {

// The scene file's root turns the session's up axis into glTF's y (see the glTF writer).
Vec3 toFileFrame(const Vec3& sent, const std::optional<SceneSettings>& settings) {
    // Without settings the axis counts as 2, y, which is the file's up already; values other than
    // 1 and 3 are treated alike. Case 1 takes (1, 0, 0) to (0, 1, 0), and case 3 takes (0, 0, 1)
    // there.
    const std::int32_t upAxis = settings ? settings->upAxis : 2;
    switch (upAxis) {
    case 1:
        return {-sent[1], sent[0], sent[2]}; // +90 degrees about z
    case 3:
        return {sent[0], sent[2], -sent[1]}; // -90 degrees about x
    default:
        return sent;
    }
}

// The 16 numbers of a light's "Transform" text.
std::vector<double> transformNumbers(const std::string& text) {
    std::vector<double> numbers;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        const auto number = leadingNumber(item);
        // Only white space may follow the number within an item, so "12 " is taken and "12px" is
        // refused instead of read as 12.
        if (!number || item.find_first_not_of(" \t\r\n", number->end) != std::string::npos) {
            throw std::runtime_error("a light transform holds \"" + item + "\", which is no number");
        }
        numbers.push_back(number->value);
    }
    // An absent Transform arrives here as empty text, gives 0 numbers and throws too.
    if (numbers.size() != 16) {
        throw std::runtime_error("a light transform needs 16 numbers, found " +
                                 std::to_string(numbers.size()));
    }
    return numbers;
}

// An absent type arrives as "0"; it and whatever else is not "1" or "2" counts as a point light.
std::string lightKind(const std::string& type) {
    if (type == "1") {
        return "spot";
    }
    if (type == "2") {
        return "area";
    }
    return "point";
}

nlohmann::json vecToJson(const Vec3& v) {
    return nlohmann::json::array({v[0], v[1], v[2]});
}

nlohmann::json viewPointToJson(const ViewPoint& view) {
    return {{"eye", vecToJson(view.eye)}, {"target", vecToJson(view.target)}, {"fov", view.fovDegrees}};
}

} // namespace

// With up axis 3 the host point (1, 2, 3) becomes (2, -1, 3) and then (2, 3, 1).
Vec3 sceneFramePoint(const Vec3& host, const std::optional<SceneSettings>& settings) {
    return toFileFrame({host[1], -host[0], host[2]}, settings);
}

ViewPoint viewPointOf(const std::array<float, 9>& pose, double fovDegrees,
                      const std::optional<SceneSettings>& settings) {
    // Eye and eye-to-target arrive in centimetres with x mirrored.
    const Vec3 eye{-pose[0] / 100.0, pose[1] / 100.0, pose[2] / 100.0};
    // The offset is added in the host's frame, before both points are turned. A pose starting
    // -100, 200, 300, -50, 0, 0 gives eye (1, 2, 3) and target (1.5, 2, 3).
    const Vec3 target{eye[0] - pose[3] / 100.0, eye[1] + pose[4] / 100.0, eye[2] + pose[5] / 100.0};
    return {sceneFramePoint(eye, settings), sceneFramePoint(target, settings), fovDegrees};
}

std::vector<LightView> lightsOf(std::string_view xml, const std::optional<SceneSettings>& settings) {
    namespace pt = boost::property_tree;
    pt::ptree tree;
    try {
        std::istringstream in{std::string(xml)};
        pt::read_xml(in, tree);
    } catch (const pt::xml_parser_error& e) {
        throw std::runtime_error(std::string("the light document cannot be read: ") + e.message());
    }
    std::vector<LightView> lights;
    const auto root = tree.get_child_optional("Root");
    if (!root) {
        return lights;
    }
    for (const auto& [tag, source] : *root) {
        if (tag != "LightSource") {
            continue;
        }
        LightView light;
        light.id = source.get<std::string>("LightID", "");
        light.name = source.get<std::string>("LightName", "");
        light.kind = lightKind(source.get<std::string>("type", "0"));
        // Rows: right, up, direction and position, each with x mirrored; the position in centimetres.
        const std::vector<double> m = transformNumbers(source.get<std::string>("Transform", ""));
        // Rows have four numbers, so the fourth begins at index 12: -150, 200, 250 there become
        // (1.5, 2, 2.5) metres.
        const Vec3 position{-m[12] / 100.0, m[13] / 100.0, m[14] / 100.0};
        const Vec3 direction{m[8], -m[9], -m[10]};
        light.position = sceneFramePoint(position, settings);
        const Vec3 origin = sceneFramePoint({0.0, 0.0, 0.0}, settings);
        const Vec3 turned = sceneFramePoint(direction, settings);
        // Taking away the mapped origin leaves the turn alone, as a direction must not be shifted
        // the way a point may be.
        light.direction = {turned[0] - origin[0], turned[1] - origin[1], turned[2] - origin[2]};
        lights.push_back(std::move(light));
    }
    return lights;
}

PreviewView previewViewOf(const SessionState& session) {
    constexpr double kDegreesPerRadian = 180.0 / 3.14159265358979323846;
    PreviewView view;
    const auto& settings = session.sceneSettings;
    if (!session.cameraHistory.empty()) {
        // The live camera's field of view arrives in radians, a scene's in degrees.
        const CameraPose& last = session.cameraHistory.back();
        view.camera = viewPointOf(last.pose, last.fov * kDegreesPerRadian, settings);
    }
    view.camerasReceived = static_cast<std::int32_t>(session.cameraHistory.size());
    for (const Scene& scene : session.scenes) {
        view.scenes.push_back({scene.id, scene.name, viewPointOf(scene.pose, scene.fov, settings)});
    }
    if (session.lights) {
        try {
            // Assigned only when the whole document was read: one bad light leaves the list empty,
            // while camera and scenes stay.
            view.lights = lightsOf(session.lights->xml, settings);
        } catch (const std::exception& e) {
            view.lightsError = e.what();
        }
    }
    return view;
}

nlohmann::json viewToJson(const PreviewView& view) {
    auto scenes = nlohmann::json::array();
    for (const SceneView& scene : view.scenes) {
        scenes.push_back({{"id", scene.id}, {"name", scene.name}, {"view", viewPointToJson(scene.view)}});
    }
    auto lights = nlohmann::json::array();
    for (const LightView& light : view.lights) {
        lights.push_back({{"id", light.id},
                          {"name", light.name},
                          {"kind", light.kind},
                          {"position", vecToJson(light.position)},
                          {"direction", vecToJson(light.direction)}});
    }
    nlohmann::json json{{"camera", view.camera ? viewPointToJson(*view.camera) : nlohmann::json(nullptr)},
                        {"camerasReceived", view.camerasReceived},
                        {"scenes", std::move(scenes)},
                        {"lights", std::move(lights)}};
    // The key is there only after a failure, which tells an unreadable document from one without
    // lights.
    if (!view.lightsError.empty()) {
        json["lightsError"] = view.lightsError;
    }
    return json;
}

} // namespace standin
