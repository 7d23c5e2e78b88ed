#pragma once
// Several materials converted together, so that their texture files are encoded at the same time.

#include "vexac_Exporter/MaterialData.hpp"
#include "vexac_Exporter/MaterialIndex.hpp"
#include "vexac_Exporter/TextureNaming.hpp"

#include "ModelerAPI.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace MeshUtil {

// Gives exactly the records createMaterialData gives for the same materials in the same order, and
// writes the same files. add reads the material from the host and claims its texture's file name, on the
// caller's thread and in the caller's order; convert copies, encodes and writes the texture files, those
// with different names in parallel (one pixmap per thread at a time), and makes the documents. The
// materials' model must stay alive until convert returns.
class MaterialBatch {
public:
    MaterialBatch(std::filesystem::path textureFolder, TextureNameRegistry& names);
    ~MaterialBatch();
    MaterialBatch(const MaterialBatch&) = delete;
    MaterialBatch& operator=(const MaterialBatch&) = delete;

    // Host exceptions pass to the caller and leave the batch as it was.
    void add(const ModelerAPI::Material& material, MaterialIndex index);

    std::size_t size() const;
    bool empty() const { return size() == 0; }
    // True once the batch has enough textures to keep every processor busy, or as many materials as it
    // should hold before they are sent: convert it before adding more.
    bool full() const;

    // One record per material added, in the order added; the batch is empty afterwards.
    std::vector<MaterialDataPtr> convert();

private:
    struct PendingMaterial;

    std::filesystem::path textureFolder;
    TextureNameRegistry& names;
    std::vector<PendingMaterial> pending;
    std::size_t textureCount = 0;
};

} // namespace MeshUtil
