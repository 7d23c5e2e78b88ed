#pragma once
// The renderer's mesh file as the stand-in writes it: glTF binary (.glb) with external images.

#include <filesystem>
#include <string>

#include "SessionState.hpp"

namespace standin {

// Writes the session's nodes and materials to `path`. Returns an empty text on success, otherwise why
// the file could not be written.
std::string writeSessionGlb(const SessionState& session, const std::filesystem::path& path);

// sRGB channel (0..1, as the material document's colours are written) to glTF's linear factor.
double srgbToLinear(double channel);

} // namespace standin
