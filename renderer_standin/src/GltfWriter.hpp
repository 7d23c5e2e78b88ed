#pragma once
// The renderer's mesh file as the stand-in writes it: glTF binary (.glb) with external images.

#include <filesystem>
#include <optional>
#include <string>

#include "SessionState.hpp"

namespace standin {

// Writes the session's nodes and materials to `path`. Returns an empty text on success, otherwise why
// the file could not be written.
std::string writeSessionGlb(const SessionState& session, const std::filesystem::path& path);

// The same scene as GLB bytes in memory (the preview serves them); nothing when it cannot be serialised.
std::optional<std::string> sessionGlb(const SessionState& session);

// sRGB channel (0..1, as the material document's colours are written) to glTF's linear factor.
double srgbToLinear(double channel);

} // namespace standin
