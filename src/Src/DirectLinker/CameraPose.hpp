#pragma once
// A camera as the renderer takes it: nine single-precision numbers in the renderer's frame (x mirrored,
// centimetres) and a field of view. The 3D window's camera and the camera elements share the pose; the
// field of view is radians for the live camera and degrees for scenes.

#include "HostAPI.hpp"
#include "Modeler.hpp"
#include "ModelerAPI.hpp"

#include <array>

namespace renderlink {

// 0-2: the eye (-x, y, z) x 100; 3-5: eye to target in the same frame; 6, 7: 0; 8: cos(roll).
using CameraPose = std::array<float, 9>;

// A camera change within this distance (metres, radians) of the pose last sent is not sent.
inline constexpr double kCameraTolerance = 1e-5;

// Each coordinate (metres) is rounded to single precision, then multiplied by 100 in single precision;
// the differences are taken between those products.
CameraPose cameraPose(const ModelerAPI::Vertex& eye, const ModelerAPI::Vertex& target, double rollAngle);
// The 3D window's camera.
CameraPose cameraPose(const Modeler::Camera& camera);
// A camera element's record.
CameraPose cameraPose(const API_CameraType& camera);

// The live camera's field of view: the host's value in single precision, radians.
float liveFieldOfView(const Modeler::Camera& camera);
// A scene's field of view in degrees from a view cone in radians, in single precision with the
// renderer's constant 3.1415925 (a little below pi in single precision).
float sceneFieldOfView(double viewCone);
inline constexpr float kScenePi = 3.1415925f;

} // namespace renderlink
