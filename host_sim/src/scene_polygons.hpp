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

// The face's normal by Newell's method: its length is twice the face's area, its direction the side the
// winding faces. Zero for a face without area.
ModelerAPI::Vector newellNormal(const FaceCorners& corners);

// True when the corners lie in one plane and every corner turns the same way (straight corners count).
bool isFlatAndConvex(const FaceCorners& corners);

// The face cut into triangles by ear clipping in its plane, each as three positions into `corners` in
// the face's winding. A face the cut cannot resolve (corners on one line, one that crosses itself) is
// fanned from its first corner, so every corner stays in some triangle.
std::vector<std::array<std::size_t, 3>> triangulateFace(const FaceCorners& corners);

} // namespace sim::detail
