#pragma once
// Faces of many corners for the face cutting's tests and benchmarks.

#include "ModelerAPI.hpp"

#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

namespace face_shapes {

// A flat spiral band of `corners` corners (even, at least 4), 48 to a turn: out along its outer edge,
// back along its inner edge. Every corner of the inner edge is concave, and an ear's triangle has many
// corners near it.
inline std::vector<ModelerAPI::Vertex> spiral(std::size_t corners) {
    const std::size_t half = corners / 2;
    const double step = 2 * std::numbers::pi / 48;
    const auto at = [&](std::size_t k, double inset) {
        const double angle = static_cast<double>(k) * step;
        const double radius = 2 + angle / std::numbers::pi - inset; // 2 m further out every turn
        return ModelerAPI::Vertex{radius * std::cos(angle), radius * std::sin(angle), 0};
    };
    std::vector<ModelerAPI::Vertex> face;
    face.reserve(2 * half);
    for (std::size_t k = 0; k < half; ++k) {
        face.push_back(at(k, 0));
    }
    for (std::size_t k = half; k-- > 0;) {
        face.push_back(at(k, 1));
    }
    return face;
}

} // namespace face_shapes
