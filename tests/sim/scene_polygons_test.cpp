// How the host keeps an imported face: flat convex faces whole, every other face cut into triangles
// that cover it exactly, wound as the face is.

#include "scene_polygons.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
};

TEST(ImportedFace, FlatConvexFacesAreKeptWholeAndOthersCutIntoTrianglesThatCoverThem) {
    for (const Face& face : faces) {
        SCOPED_TRACE(face.name);
        EXPECT_EQ(sim::detail::isFlatAndConvex(face.corners), face.flatAndConvex);

        const Vector normal = sim::detail::newellNormal(face.corners);
        const auto triangles = sim::detail::triangulateFace(face.corners);
        ASSERT_EQ(triangles.size(), face.corners.size() - 2);
        std::set<std::size_t> used;
        double area = 0;
        for (const auto& [a, b, c] : triangles) {
            used.insert({a, b, c});
            const Vector n = crossOf(face.corners[a], face.corners[b], face.corners[c]);
            // Wound as the face: each triangle faces the face's side (a bent face only roughly).
            EXPECT_GE(dot(n, normal), 0) << a << " " << b << " " << c;
            area += std::sqrt(dot(n, n)) / 2;
        }
        EXPECT_EQ(used.size(), face.corners.size()) << "every corner is in a triangle";
        if (face.name != "square bent out of its plane") {
            // Together the triangles cover the face once: no overlap, no gap.
            EXPECT_NEAR(area, std::sqrt(dot(normal, normal)) / 2, 1e-9);
        }
    }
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
