#pragma once
// Imported faces as the host keeps polygons: a face that is flat and convex is one convex polygon, as a
// wall's side or a slab's top is; any other (a notch in an outline, a face bent out of its plane) is cut
// into triangles, the convex polygons of one polygon.

#include "ModelerAPI.hpp"

#include <array>
#include <cstddef>
#include <vector>

namespace sim::detail {

// The face's corners, in its winding order.
using FaceCorners = std::vector<ModelerAPI::Vertex>;

// Adds the normal of a loop of `count` corners (`cornerAt(k)` the k-th) by Newell's method to `sum`: its
// length is twice the loop's area, its direction the side the winding faces; zero for a loop without area.
// The loops of one plane add up to the plane's normal.
template <class CornerAt>
void addNewellNormal(ModelerAPI::Vector& sum, std::size_t count, CornerAt&& cornerAt) {
    for (std::size_t k = 0; k < count; ++k) {
        const ModelerAPI::Vertex& a = cornerAt(k);
        const ModelerAPI::Vertex& b = cornerAt((k + 1) % count);
        sum.x += (a.y - b.y) * (a.z + b.z);
        sum.y += (a.z - b.z) * (a.x + b.x);
        sum.z += (a.x - b.x) * (a.y + b.y);
    }
}

// The face's Newell normal (above).
inline ModelerAPI::Vector newellNormal(const FaceCorners& corners) {
    ModelerAPI::Vector n;
    addNewellNormal(n, corners.size(),
                    [&](std::size_t k) -> const ModelerAPI::Vertex& { return corners[k]; });
    return n;
}

// True when the corners lie in one plane and every corner turns the same way (straight corners count).
bool isFlatAndConvex(const FaceCorners& corners);

// The face cut into triangles by ear clipping in its plane, each as three positions into `corners` in
// the face's winding. A face the cut cannot resolve (corners on one line, one that crosses itself) is
// fanned from its first corner, so every corner stays in some triangle.
std::vector<std::array<std::size_t, 3>> triangulateFace(const FaceCorners& corners);

} // namespace sim::detail
