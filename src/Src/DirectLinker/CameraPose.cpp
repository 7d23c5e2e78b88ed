/*
 * Turns an eye, a target and a roll angle into the renderer's nine floats; the two overloads for
 * the host's camera types only unpack their fields into the one that computes, so the live view
 * and the scenes get their pose from the same arithmetic.
 */
#include "DirectLinker/CameraPose.hpp"

#include <cmath>

namespace renderlink {

namespace {

float centimetres(double metres) {
    return static_cast<float>(metres) * 100.0f;
}

} // namespace

CameraPose cameraPose(const ModelerAPI::Vertex& eye, const ModelerAPI::Vertex& target, double rollAngle) {
    const float eyeX = centimetres(eye.x);
    const float eyeY = centimetres(eye.y);
    const float eyeZ = centimetres(eye.z);
    const float targetX = centimetres(target.x);
    const float targetY = centimetres(target.y);
    const float targetZ = centimetres(target.z);
    // An eye at x = 2 m and a target at x = 5 m give -200 here and 200 - 500 = -300 below.
    return {-eyeX,          eyeY,           eyeZ,
            eyeX - targetX, // the mirrored x of target - eye
            targetY - eyeY, targetZ - eyeZ, 0.0f, 0.0f, static_cast<float>(std::cos(rollAngle))};
}

CameraPose cameraPose(const Modeler::Camera& camera) {
    return cameraPose(camera.GetViewPoint(), camera.GetTargetPoint(), camera.GetRollAngle());
}

CameraPose cameraPose(const API_CameraType& camera) {
    return cameraPose({camera.eyeX, camera.eyeY, camera.eyeZ},
                      {camera.targetX, camera.targetY, camera.targetZ}, camera.rollAngle);
}

float liveFieldOfView(const Modeler::Camera& camera) {
    return static_cast<float>(camera.GetFieldOfView());
}

float sceneFieldOfView(double viewCone) {
    return static_cast<float>(viewCone) / kScenePi * 180.0f;
}

} // namespace renderlink
