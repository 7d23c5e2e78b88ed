#pragma once
// Mesh files read back with tinygltf, as a viewer would read them: attributes by corner through the
// primitive's index buffer.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <tiny_gltf.h>

namespace renderer_test {

// Reads the file back; images are not decoded (the package's textures lie beside it, if at all).
inline tinygltf::Model loadGlb(const std::filesystem::path& path) {
    tinygltf::TinyGLTF loader;
    loader.SetImageLoader([](tinygltf::Image*, const int, std::string*, std::string*, int, int,
                             const unsigned char*, int, void*) { return true; },
                          nullptr);
    tinygltf::Model model;
    std::string error;
    std::string warning;
    EXPECT_TRUE(loader.LoadBinaryFromFile(&model, &error, &warning, path.string())) << error;
    return model;
}

inline const unsigned char* accessorBytes(const tinygltf::Model& model, const tinygltf::Accessor& accessor) {
    const auto& view = model.bufferViews.at(accessor.bufferView);
    return model.buffers.at(view.buffer).data.data() + view.byteOffset + accessor.byteOffset;
}

// A float accessor's values, tightly packed.
inline std::vector<float> floatsOf(const tinygltf::Model& model, int accessorIndex) {
    const auto& accessor = model.accessors.at(accessorIndex);
    const auto& view = model.bufferViews.at(accessor.bufferView);
    const std::size_t components = accessor.type == TINYGLTF_TYPE_VEC3 ? 3 : 2;
    const std::size_t stride = view.byteStride != 0 ? view.byteStride : components * sizeof(float);
    std::vector<float> values(accessor.count * components);
    for (std::size_t i = 0; i < accessor.count; ++i) {
        std::memcpy(values.data() + i * components, accessorBytes(model, accessor) + i * stride,
                    components * sizeof(float));
    }
    return values;
}

inline std::vector<std::uint32_t> indicesOf(const tinygltf::Model& model, int accessorIndex) {
    const auto& accessor = model.accessors.at(accessorIndex);
    std::vector<std::uint32_t> indices;
    for (std::size_t i = 0; i < accessor.count; ++i) {
        if (accessor.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT) {
            std::uint16_t index = 0;
            std::memcpy(&index, accessorBytes(model, accessor) + i * 2, 2);
            indices.push_back(index);
        } else {
            std::uint32_t index = 0;
            std::memcpy(&index, accessorBytes(model, accessor) + i * 4, 4);
            indices.push_back(index);
        }
    }
    return indices;
}

// The attribute's values at every corner, in the order the index buffer gives the corners.
inline std::vector<float> cornersOf(const tinygltf::Model& model, const tinygltf::Primitive& primitive,
                                    const std::string& attribute) {
    const int accessor = primitive.attributes.at(attribute);
    const std::vector<float> values = floatsOf(model, accessor);
    const std::size_t width = values.size() / model.accessors.at(accessor).count;
    std::vector<float> corners;
    for (const std::uint32_t index : indicesOf(model, primitive.indices)) {
        corners.insert(corners.end(), values.begin() + index * width, values.begin() + (index + 1) * width);
    }
    return corners;
}

} // namespace renderer_test
