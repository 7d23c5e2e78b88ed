#pragma once
// The content hash by which the live synchroniser tells a changed material from one already sent.

#include "ModelerAPI.hpp"

#include <cstdint>
#include <string_view>

namespace renderlink {

// 64-bit FNV-1a over a byte range, continuing from `hash`.
std::uint64_t fnv1a(const void* bytes, std::size_t size, std::uint64_t hash = 0xcbf29ce484222325ULL);

// The hash of the material's type, transparency, surface and emission colours, specular reflection and
// (when it has one) its texture's name. -0.0 and 0.0 hash alike. Wrapping arithmetic.
std::int64_t materialHash(const ModelerAPI::Material& material);

// The pieces of materialHash, for callers that have the values but no host material.
struct MaterialHashInput {
    std::int32_t type = 0;
    double values[8] = {}; // transparency, surface r g b, emission r g b, specular
    bool hasTexture = false;
    std::u16string_view textureName;
};
std::int64_t materialHash(const MaterialHashInput& input);

// What the synchroniser records per material name: the low 32 bits, sign-extended.
inline std::int64_t recordedMaterialHash(std::int64_t hash) {
    return static_cast<std::int64_t>(static_cast<std::int32_t>(static_cast<std::uint32_t>(hash)));
}

} // namespace renderlink
