#pragma once
// One element's converted triangle lists, held until the node is handed to the renderer. An element whose
// conversion fails part way leaves no half-built node behind: only a finished node goes to the renderer,
// in one piece.

#include "vexac_Exporter/MeshHandler.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace renderlink {

class NodeBuffer : public MeshUtil::MeshHandler {
public:
    struct TriangleList {
        std::int32_t vertexCount = 0;
        std::size_t material = 0; // where its material name starts in `materials`
        std::size_t offset = 0;   // first corner in the shared arrays
    };

    explicit NodeBuffer(const MeshUtil::MeshHandler& owner) : owner(owner) {}

    // Forgets the lists (keeps the storage for the next element).
    void clear();
    // Hands every list to `receiver`, in the order they arrived.
    void sendTo(MeshUtil::MeshHandler& receiver) const;

    MeshUtil::MaterialDataPtr FindMaterial(std::int64_t key) const override {
        return owner.FindMaterial(key);
    }
    void RegisterMaterial(std::int64_t, MeshUtil::MaterialDataPtr) override {}
    void AddTriangles(std::int32_t vertexCount, const char16_t* materialName, const float* positions,
                      const float* normals, const float* uvs) override;
    std::filesystem::path GetTextureFolder() const override { return owner.GetTextureFolder(); }

private:
    const MeshUtil::MeshHandler& owner;
    std::vector<TriangleList> lists;
    // The lists' material names, each ended by a null: one buffer, kept from element to element, rather
    // than a string made and freed for every list.
    std::u16string materials;
    std::vector<float> positions; // 3 per corner, every list one after another
    std::vector<float> normals;   // 3 per corner
    std::vector<float> uvs;       // 2 per corner
};

} // namespace renderlink
