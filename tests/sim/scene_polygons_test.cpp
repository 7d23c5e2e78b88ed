// How the host keeps an imported face: flat convex faces whole, every other face cut into triangles
// that cover it exactly, wound as the face is.

#include "scene_polygons.hpp"
#include "sim/face_shapes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <random>
#include <set>
#include <string>

namespace {

using ModelerAPI::Vector;
using ModelerAPI::Vertex;
using sim::detail::FaceCorners;

Vector crossOf(const Vertex& a, const Vertex& b, const Vertex& c) {
    const Vector u{b.x - a.x, b.y - a.y, b.z - a.z}, v{c.x - a.x, c.y - a.y, c.z - a.z};
    return {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
}
double dot(const Vector& a, const Vector& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The corners that are not a copy of the corner before them (the last counts as before the first).
std::size_t distinctCorners(const FaceCorners& corners) {
    std::size_t count = 0;
    for (std::size_t k = 0; k < corners.size(); ++k) {
        const Vertex& a = corners[k];
        const Vertex& b = corners[(k + corners.size() - 1) % corners.size()];
        count += a.x != b.x || a.y != b.y || a.z != b.z ? 1 : 0;
    }
    return count;
}

// What keeps the triangles from covering the flat face once, empty when nothing does: each must face
// the face's side and together they must have its area. A fold shows as a triangle wound backwards and as
// area beyond the face's.
std::string coverFault(const FaceCorners& corners, const std::vector<std::array<std::size_t, 3>>& triangles) {
    const Vector normal = sim::detail::newellNormal(corners);
    const double faceArea = std::sqrt(dot(normal, normal)) / 2;
    double area = 0;
    std::string fault;
    for (const auto& [a, b, c] : triangles) {
        const Vector n = crossOf(corners[a], corners[b], corners[c]);
        const double twice = std::sqrt(dot(n, n));
        // Seen along the face's normal: a sliver between corners on one line may come out either way.
        if (dot(n, normal) < -1e-9 * dot(normal, normal)) {
            fault += "triangle " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) +
                     " is wound backwards; ";
        }
        area += twice / 2;
    }
    if (std::abs(area - faceArea) > 1e-9 * faceArea) {
        fault +=
            "the triangles cover " + std::to_string(area) + " m2 of a face of " + std::to_string(faceArea);
    }
    return fault;
}

struct Face {
    std::string name;
    FaceCorners corners;
    bool flatAndConvex;
};

const Face faces[] = {
    {"triangle", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, true},
    {"square", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, true},
    {"square with a corner on an edge", {{0, 0, 0}, {0.5, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, true},
    {"square wound the other way", {{0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}}, true},
    {"L-shaped outline", {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}}, false},
    {"L-shaped outline wound the other way",
     {{0, 2, 0}, {1, 2, 0}, {1, 1, 0}, {2, 1, 0}, {2, 0, 0}, {0, 0, 0}},
     false},
    // A wall's side with a notch, upright: seen along y, as an IFC wall is.
    {"U-shaped wall side",
     {{0, 5, 0}, {3, 5, 0}, {3, 5, 2}, {2, 5, 2}, {2, 5, 1}, {1, 5, 1}, {1, 5, 2}, {0, 5, 2}},
     false},
    // An opening joined to the outline by a cut, as importers give a face with a hole: two corners each
    // come twice.
    {"square with a square opening",
     {{0, 0, 0},
      {4, 0, 0},
      {4, 4, 0},
      {0, 4, 0},
      {0, 0, 0},
      {1, 1, 0},
      {1, 3, 0},
      {3, 3, 0},
      {3, 1, 0},
      {1, 1, 0}},
     false},
    {"square bent out of its plane", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0.5}, {0, 1, 0}}, false},
    {"square far from the origin",
     {{1000, 2000, 30}, {1001, 2000, 30}, {1001, 2001, 30}, {1000, 2001, 30}},
     true},
    // Corners given twice, as files give them: the copy adds no edge and hides no turn.
    {"square with its first corner repeated at the end",
     {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}},
     true},
    {"square with a corner given twice", {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, true},
    {"L-shaped outline with its concave corner given twice",
     {{3, 0, 0}, {3, 1, 0}, {1, 1, 0}, {1, 1, 0}, {1, 3, 0}, {0, 3, 0}, {0, 0, 0}},
     false},
    // Every corner next to a copy: no corner turns, and a fan from the first would cross the notch.
    {"L-shaped outline with corners repeated in a row",
     {{2, 1, 0},
      {2, 1, 0},
      {1, 1, 0},
      {1, 1, 0},
      {1, 1, 0},
      {1, 2, 0},
      {1, 2, 0},
      {0, 2, 0},
      {0, 2, 0},
      {0, 0, 0},
      {0, 0, 0},
      {2, 0, 0},
      {2, 0, 0}},
     false},
    // Turned by 30 degrees, the corner on the edge is straight only up to rounding: still one polygon.
    {"turned square with a corner on an edge",
     {{0, 0, 0},
      {0.4330127018922193, 0.25, 0},
      {0.8660254037844386, 0.5, 0},
      {0.3660254037844386, 1.3660254037844386, 0},
      {-0.5, 0.8660254037844386, 0}},
     true},
};

TEST(ImportedFace, FlatConvexFacesAreKeptWholeAndOthersCutIntoTrianglesThatCoverThem) {
    for (const Face& face : faces) {
        SCOPED_TRACE(face.name);
        EXPECT_EQ(sim::detail::isFlatAndConvex(face.corners), face.flatAndConvex);

        const auto triangles = sim::detail::triangulateFace(face.corners);
        EXPECT_EQ(triangles.size(), distinctCorners(face.corners) - 2);
        std::set<std::array<double, 3>> used;
        for (const auto& triangle : triangles) {
            for (const std::size_t k : triangle) {
                used.insert({face.corners[k].x, face.corners[k].y, face.corners[k].z});
            }
        }
        std::set<std::array<double, 3>> all;
        for (const Vertex& c : face.corners) {
            all.insert({c.x, c.y, c.z});
        }
        EXPECT_EQ(used, all) << "every corner (or its copy) is in a triangle";
        if (face.name != "square bent out of its plane") {
            EXPECT_EQ(coverFault(face.corners, triangles), "");
        }
    }
}

// The corners of an L-shaped slab's top, 3 m by 6 m with 1 m by 4 m left out, whose concave corner lies on
// the diagonal between two others, turned by a parent node and then its child as an imported file places
// it: each turn a single-precision matrix, composed in double, applied to single-precision corners.
FaceCorners turnedSlab(double parentDegrees, double childDegrees, const Vector& axis) {
    using Matrix = std::array<std::array<double, 3>, 3>;
    const auto turn = [&](double degrees) {
        const double r = degrees * std::numbers::pi / 180, c = std::cos(r), s = std::sin(r), t = 1 - c;
        const double x = axis.x, y = axis.y, z = axis.z;
        const Matrix m{{{t * x * x + c, t * x * y - s * z, t * x * z + s * y},
                        {t * x * y + s * z, t * y * y + c, t * y * z - s * x},
                        {t * x * z - s * y, t * y * z + s * x, t * z * z + c}}};
        Matrix rounded{};
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                rounded[i][j] = static_cast<float>(m[i][j]);
            }
        }
        return rounded;
    };
    const Matrix p = turn(parentDegrees), q = turn(childDegrees);
    Matrix world{};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            for (int k = 0; k < 3; ++k) {
                world[i][j] += p[i][k] * q[k][j];
            }
        }
    }
    const float outline[][2] = {{0, 0}, {3, 0}, {3, 2}, {2, 2}, {2, 6}, {0, 6}};
    FaceCorners corners;
    for (const auto& [u, v] : outline) {
        const double local[3] = {u, v, 0.25F};
        Vertex w;
        w.x = world[0][0] * local[0] + world[0][1] * local[1] + world[0][2] * local[2];
        w.y = world[1][0] * local[0] + world[1][1] * local[1] + world[1][2] * local[2];
        w.z = world[2][0] * local[0] + world[2][1] * local[1] + world[2][2] * local[2];
        corners.push_back(w);
    }
    return corners;
}

TEST(ImportedFace, ATurnedLShapedSlabIsCutIntoTrianglesThatCoverIt) {
    std::size_t turns = 0;
    std::vector<std::string> faults;
    const auto check = [&](const FaceCorners& corners, const std::string& turn) {
        ++turns;
        const auto triangles = sim::detail::triangulateFace(corners);
        const std::string fault = triangles.size() == 4 ? coverFault(corners, triangles)
                                                        : std::to_string(triangles.size()) + " triangles";
        if (!fault.empty()) {
            faults.push_back(turn + ": " + fault);
        }
    };
    // Every whole-degree turn of the parent and the child about the vertical: rounding puts the concave
    // corner on one side of a diagonal or the other, or on it.
    for (int parent = 1; parent < 90; ++parent) {
        for (int child = 1; child < 90; ++child) {
            check(turnedSlab(parent, child, {0, 0, 1}),
                  std::to_string(parent) + " and " + std::to_string(child) + " degrees");
        }
    }
    // Turns about any axis, drawn from a fixed seed.
    std::mt19937 random(20240611);
    std::uniform_real_distribution<double> angle(-180, 180), component(-1, 1);
    for (int n = 0; n < 20000; ++n) {
        const Vector axis{component(random), component(random), component(random)};
        const double length = std::sqrt(dot(axis, axis));
        const double parent = angle(random), child = angle(random);
        if (length > 1e-3) {
            check(turnedSlab(parent, child, {axis.x / length, axis.y / length, axis.z / length}),
                  "random turn " + std::to_string(n));
        }
    }
    EXPECT_TRUE(faults.empty()) << faults.size() << " of " << turns
                                << " turns, the first: " << faults.front();
}

TEST(ImportedFace, ASpiralOfManyConcaveCornersIsCoveredOnce) {
    const FaceCorners spiral = face_shapes::spiral(600);
    EXPECT_FALSE(sim::detail::isFlatAndConvex(spiral));
    const auto triangles = sim::detail::triangulateFace(spiral);
    ASSERT_EQ(triangles.size(), spiral.size() - 2);
    EXPECT_EQ(coverFault(spiral, triangles), "");
}

TEST(ImportedFace, AFaceWithoutAreaIsFannedWithEveryCorner) {
    const FaceCorners line{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    EXPECT_FALSE(sim::detail::isFlatAndConvex(line));
    const auto triangles = sim::detail::triangulateFace(line);
    ASSERT_EQ(triangles.size(), 2U);
    EXPECT_EQ(triangles[0], (std::array<std::size_t, 3>{0, 1, 2}));
    EXPECT_EQ(triangles[1], (std::array<std::size_t, 3>{0, 2, 3}));
}

} // namespace
