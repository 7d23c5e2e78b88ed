#pragma once
// What the preview shows besides the scene: the view the host last sent, the scenes (camera elements)
// and the lights, already in the frame of the scene's glTF file, so the page only places them.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "SessionState.hpp"

namespace standin {

using Vec3 = std::array<double, 3>;

struct ViewPoint {
    Vec3 eye{};
    Vec3 target{};
    double fovDegrees = 0.0; // the host's field of view, horizontal
};

struct SceneView {
    std::string id;
    std::string name;
    ViewPoint view;
};

struct LightView {
    std::string id;
    std::string name;
    std::string kind; // "point", "spot", "area"
    Vec3 position{};
    Vec3 direction{};
};

// The snapshot the preview page reads next to the scene file.
struct PreviewView {
    std::optional<ViewPoint> camera; // the last pose Sync View sent
    std::int32_t camerasReceived = 0;
    std::vector<SceneView> scenes;
    std::vector<LightView> lights;
    std::string lightsError; // why the light document could not be read
};

// The camera pose of 9 floats in centimetres, x mirrored (eye, then eye-to-target), to the glTF frame
// of the session's scene file. `fovDegrees` is passed on as the view's field of view.
ViewPoint viewPointOf(const std::array<float, 9>& pose, double fovDegrees,
                      const std::optional<SceneSettings>& settings);
// The lights of a light document (`LightSource` elements with their `Transform` rows); throws
// std::runtime_error when the document cannot be read.
std::vector<LightView> lightsOf(std::string_view xml, const std::optional<SceneSettings>& settings);
// A host point (metres) in the scene file's frame: sent as (y, -x, z), then the file's up-axis root.
Vec3 sceneFramePoint(const Vec3& host, const std::optional<SceneSettings>& settings);

// Everything above, from what the session holds now.
PreviewView previewViewOf(const SessionState& session);
nlohmann::json viewToJson(const PreviewView& view);

} // namespace standin
