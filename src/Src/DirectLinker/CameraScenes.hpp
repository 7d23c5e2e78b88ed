#pragma once
// Camera export: every camera element of the project becomes a named renderer scene.

#include "renderer/RendererLibrary.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace renderlink {

// Sends one scene per readable camera element, in the host's list order, named "Camera {p}" by its
// 1-based position p in the list (an unreadable element is skipped, its number not reused), then
// SendScenes with the project's path. Without camera elements it tells the user "no camera" and still
// sends the empty scene list. Answers the number of camera elements in the host's list; nullopt, with
// nothing sent, when the host cannot list them.
std::optional<std::int32_t> sendCameraScenes(const std::u16string& projectFile, renderer::Session session);

} // namespace renderlink
