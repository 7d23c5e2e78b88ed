#pragma once
// The folder the renderer library names for the add-on's log.

#include "renderer/RendererLibrary.hpp"
#include "util/logging.hpp"

#include <cstdint>

namespace renderer {

// Capacity, in wide characters, of the buffer handed to the renderer library for its log folder.
inline constexpr std::int32_t kLogDirBufferLength = 1024;

// The folder for "ac.log": the renderer library's log folder (its text up to the first NUL; an empty
// text is the current directory), or util::fallbackLogFolder() when the library or its VexaGetLogDir
// entry point is unavailable.
util::LogFolder logFolder(const RendererLibrary& library);
// The log folder of the loaded renderer library (loading it on first use).
util::LogFolder rendererLogFolder();

} // namespace renderer
