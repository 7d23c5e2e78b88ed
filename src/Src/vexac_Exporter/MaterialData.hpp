#pragma once
// The record of one converted material: the two texts the renderer receives for it and, when the
// material has a texture, the image file written for it.

#include "vexac_Exporter/TextureData.hpp"

#include <cstdint>
#include <memory>
#include <string>

namespace MeshUtil {

// Immutable once created; shared by the receiver's material map and anyone who needs the texts.
struct MaterialData {
    std::int32_t index = 0;          // the material's attribute index, the key it is stored under
    std::int32_t attributeIndex = 0; // the same index again
    std::u16string name;             // exactly as the triangle lists carry it
    TextureDataPtr texture;          // empty when no texture file was written
    std::u16string unwrittenTexture; // the texture file that could not be written, empty otherwise
    std::u16string xml;              // the material document
    std::int32_t type = 0;           // the host's material type value, as received
};

using MaterialDataPtr = std::shared_ptr<const MaterialData>;

} // namespace MeshUtil
