#pragma once
// The scene package writer: sends the model's materials and elements into a renderer session of its
// own in export mode, lets the renderer library save the session's scene as the mesh file and packs the
// mesh file, the information file and the texture files into the .vxa archive.

#include "vexac_Exporter/MAExporter.hpp"

#include <filesystem>

namespace WRL {

enum class PackageOutcome {
    Completed, // the package is at the target path
    Cancelled, // the user cancelled in the progress window; the target is as it was
    Failed,    // the package could not be made (logged); the target is as it was
};

// Writes the package of `exporter`'s model to `targetPath`. The temporary files (texture folder,
// information file, mesh file) live in a private work folder that is removed however the export ends;
// the target is replaced only by a complete package. Exceptions out of the material pass pass to the
// caller, after the progress window was closed and the renderer session ended.
PackageOutcome exportScenePackage(MAExporter& exporter, const std::filesystem::path& targetPath);

} // namespace WRL
