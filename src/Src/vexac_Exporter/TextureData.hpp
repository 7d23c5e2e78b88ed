#pragma once
// The record of one texture image file written for a material.

#include <memory>
#include <string>

namespace MeshUtil {

// Created once, after its file has been written, and never changed. The sizes and mirroring flags are
// the host's, recorded only: the image itself is written exactly as the host's pixel map holds it.
struct TextureData {
    std::u16string fileName; // the file name alone, ending in ".png"
    std::u16string filePath; // the texture folder joined with fileName
    double width = 0;        // the texture's X size in model units
    double height = 0;       // the texture's Y size in model units
    bool mirroredX = false;
    bool mirroredY = false;
};

using TextureDataPtr = std::shared_ptr<const TextureData>;

} // namespace MeshUtil
