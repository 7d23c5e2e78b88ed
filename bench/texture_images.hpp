#pragma once
// Photo-like textures for the texture benchmarks: smooth structure with fine noise, as photographed and
// scanned material maps have; a flat colour would flatter every encoder.

#include "ModelerAPI.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace bench_textures {

inline std::uint8_t clampByte(double value) {
    return static_cast<std::uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

inline ModelerAPI::Data::Texture emptyTexture(std::int32_t size, const std::string& name) {
    ModelerAPI::Data::Texture texture;
    texture.name = GS::UniString(name);
    texture.pixelXSize = size;
    texture.pixelYSize = size;
    texture.pixels.resize(static_cast<std::size_t>(size) * static_cast<std::size_t>(size));
    return texture;
}

inline void putArgb(ModelerAPI::Data::Texture& texture, std::int32_t x, std::int32_t y,
                    const std::uint8_t (&argb)[4]) {
    std::memcpy(&texture.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(texture.pixelXSize) +
                                static_cast<std::size_t>(x)],
                argb, 4);
}

// Smooth wood-grain bands with fine noise shared by the three channels.
inline ModelerAPI::Data::Texture woodGrain(std::int32_t size, std::uint32_t seed, const std::string& name) {
    ModelerAPI::Data::Texture texture = emptyTexture(size, name);
    std::uint32_t random = seed;
    for (std::int32_t y = 0; y < size; ++y) {
        for (std::int32_t x = 0; x < size; ++x) {
            random = random * 1664525u + 1013904223u;
            const double band = 0.5 + 0.5 * std::sin(x * 0.045 + 6.0 * std::sin(y * 0.011));
            const int noise = static_cast<int>(random >> 29); // 0..7
            const std::uint8_t argb[4] = {255, static_cast<std::uint8_t>(120 + band * 80 + noise),
                                          static_cast<std::uint8_t>(80 + band * 50 + noise),
                                          static_cast<std::uint8_t>(40 + band * 25 + noise)};
            putArgb(texture, x, y, argb);
        }
    }
    return texture;
}

// A gradient across the map with soft light and shadow patches and sensor-like noise of its own in each
// channel (about +-12 levels).
inline ModelerAPI::Data::Texture noisyGradient(std::int32_t size, std::uint32_t seed,
                                               const std::string& name) {
    ModelerAPI::Data::Texture texture = emptyTexture(size, name);
    std::uint32_t random = seed;
    const auto noise = [&random] {
        random = random * 1664525u + 1013904223u;
        const int a = static_cast<int>((random >> 24) % 13);
        const int b = static_cast<int>((random >> 16) % 13);
        return a + b - 12; // triangular, -12..12
    };
    const double phase = seed % 97;
    for (std::int32_t y = 0; y < size; ++y) {
        for (std::int32_t x = 0; x < size; ++x) {
            const double u = static_cast<double>(x) / size, v = static_cast<double>(y) / size;
            const double light = 40 * std::sin(u * 7 + phase) * std::cos(v * 5 - phase);
            const std::uint8_t argb[4] = {255, clampByte(70 + 110 * u + light + noise()),
                                          clampByte(90 + 60 * v + light + noise()),
                                          clampByte(150 - 70 * u * v + light + noise())};
            putArgb(texture, x, y, argb);
        }
    }
    return texture;
}

} // namespace bench_textures
