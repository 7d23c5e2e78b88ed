/*
 * Condenses a material's properties into one 64-bit number, so that materials can be compared
 * without keeping their values. The overload for a host material copies its properties into a
 * MaterialHashInput and hands that to the other overload, which folds the type, the eight values
 * and any texture name into a running hash. Each fold multiplies by 31 before adding, so the order
 * of the values counts.
 */
#include "DirectLinker/material_hash.hpp"

#include <bit>
#include <cstring>
#include <string>

namespace renderlink {

namespace {

constexpr std::uint64_t fnvPrime = 0x100000001b3ULL;

// Shifts take the bytes lowest first, so the result does not depend on the machine's byte order: 1
// is hashed as 01 00 00 00.
std::uint64_t hashInt(std::int32_t value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    const unsigned char bytes[4] = {static_cast<unsigned char>(bits), static_cast<unsigned char>(bits >> 8),
                                    static_cast<unsigned char>(bits >> 16),
                                    static_cast<unsigned char>(bits >> 24)};
    return fnv1a(bytes, sizeof bytes);
}

// Works on the exact bit pattern without rounding, so a difference in the last bit counts as a
// change.
std::uint64_t hashDouble(double value) {
    // -0.0 == 0.0 is true: both hash as +0.0.
    const auto bits = std::bit_cast<std::uint64_t>(value == 0.0 ? 0.0 : value);
    unsigned char bytes[8];
    for (int i = 0; i < 8; ++i) {
        bytes[i] = static_cast<unsigned char>(bits >> (8 * i));
    }
    return fnv1a(bytes, sizeof bytes);
}

std::uint64_t hashUtf16(std::u16string_view text) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char16_t unit : text) {
        const unsigned char bytes[2] = {static_cast<unsigned char>(unit & 0xFF),
                                        static_cast<unsigned char>(unit >> 8)};
        // Passing the running hash back in makes the units one continuous byte stream; an empty
        // text returns the start value.
        hash = fnv1a(bytes, sizeof bytes, hash);
    }
    return hash;
}

} // namespace

std::uint64_t fnv1a(const void* bytes, std::size_t size, std::uint64_t hash) {
    const auto* data = static_cast<const unsigned char*>(bytes);
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= data[i];
        hash *= fnvPrime;
    }
    return hash;
}

std::int64_t materialHash(const MaterialHashInput& input) {
    std::uint64_t hash = hashInt(input.type);
    for (const double value : input.values) {
        hash = hash * 31 + hashDouble(value);
    }
    if (input.hasTexture) {
        hash = hashUtf16(input.textureName) + hash * 31;
    }
    return static_cast<std::int64_t>(hash);
}

std::int64_t materialHash(const ModelerAPI::Material& material) {
    const ModelerAPI::Color surface = material.GetSurfaceColor();
    const ModelerAPI::Color emission = material.GetEmissionColor();
    MaterialHashInput input;
    input.type = material.GetType();
    // The order must match the layout of MaterialHashInput::values, since the block is copied as a
    // whole.
    const double values[8] = {material.GetTransparency(),
                              surface.red,
                              surface.green,
                              surface.blue,
                              emission.red,
                              emission.green,
                              emission.blue,
                              material.GetSpecularReflection()};
    std::memcpy(input.values, values, sizeof values);
    // Declared outside the branch because input.textureName is only a view of it and is still read
    // by the final call.
    std::u16string textureName;
    if (material.HasTexture()) {
        ModelerAPI::Texture texture;
        material.GetTexture(&texture);
        textureName = texture.GetName().ToU16String();
        input.hasTexture = true;
        input.textureName = textureName;
    }
    return materialHash(input);
}

} // namespace renderlink
