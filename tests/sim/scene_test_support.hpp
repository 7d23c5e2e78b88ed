#pragma once
// Shared pieces of the scene loader tests: a small PNG and checks of points and vectors.

#include "ModelerAPI.hpp"
#include "support/TempFolder.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

namespace scene_test {

// A 3 x 2 RGBA PNG (8 bits per channel). Row 1: red opaque, green half transparent, blue fully
// transparent; row 2: (1, 2, 3, 4), (250, 251, 252, 253), white opaque.
inline const std::array<unsigned char, 86> smallPng{
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44,
    0x52, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x02, 0x08, 0x06, 0x00, 0x00, 0x00, 0x9D,
    0x74, 0x66, 0x1A, 0x00, 0x00, 0x00, 0x1D, 0x49, 0x44, 0x41, 0x54, 0x78, 0xDA, 0x63, 0xF8,
    0xCF, 0xC0, 0xF0, 0x1F, 0x08, 0x1B, 0x40, 0x14, 0x03, 0x23, 0x13, 0x33, 0xCB, 0xAF, 0xDF,
    0x7F, 0xFE, 0xFE, 0x07, 0x02, 0x00, 0x7E, 0xA8, 0x0C, 0x71, 0x1B, 0x19, 0x16, 0xB5, 0x00,
    0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

inline std::filesystem::path writeSmallPng(const test_support::TempFolder& dir, const std::string& name) {
    return dir.write(name, std::string(smallPng.begin(), smallPng.end()));
}

// The pixel bytes A, R, G, B in memory order, as the host's texture holds them.
inline std::array<std::uint8_t, 4> argbBytes(std::uint32_t pixel) {
    std::array<std::uint8_t, 4> bytes{};
    std::memcpy(bytes.data(), &pixel, sizeof pixel);
    return bytes;
}

using Bytes = std::array<std::uint8_t, 4>;
// smallPng's pixels as A, R, G, B bytes, rows top first.
inline const std::array<Bytes, 6> smallPngArgb{Bytes{255, 255, 0, 0},     Bytes{128, 0, 255, 0},
                                               Bytes{0, 0, 0, 255},       Bytes{4, 1, 2, 3},
                                               Bytes{253, 250, 251, 252}, Bytes{255, 255, 255, 255}};

inline void expectNear(const ModelerAPI::Vertex& actual, const ModelerAPI::Vertex& expected,
                       double tolerance = 1e-9) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

inline double length(const ModelerAPI::Vector& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

} // namespace scene_test
