// How the simulated host cuts an imported face into triangles, on simple faces only: any input is made
// into a flat face that does not cross itself (a star-shaped outline around a centre, or a row of
// columns with its straight corners along the base), turned into any plane and either winding. The cut
// must cover exactly the face: the triangles' areas add up to the face's, each triangle is wound as the
// face, and every corner is in some triangle.

#include "fuzz_support.hpp"
#include "scene_polygons.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <sstream>

namespace {

using ModelerAPI::Vertex;

struct Point2 {
    double x = 0, y = 0;
};

Vertex minus(const Vertex& a, const Vertex& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vertex cross(const Vertex& a, const Vertex& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double dot(const Vertex& a, const Vertex& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Corners at angles that always advance by less than half a turn, so the outline sees its centre from
// every corner: pairs of bytes (angle step, distance).
std::vector<Point2> starFace(const std::uint8_t* data, std::size_t size) {
    std::vector<double> steps;
    std::vector<double> radii;
    for (std::size_t i = 0; i + 1 < size && steps.size() < 64; i += 2) {
        steps.push_back(1.0 + data[i]);
        radii.push_back(1.0 + data[i + 1]);
    }
    double total = 0;
    for (const double s : steps) {
        total += s;
    }
    if (steps.size() < 3 || *std::max_element(steps.begin(), steps.end()) * 2 >= total) {
        return {};
    }
    std::vector<Point2> face;
    double angle = 0;
    for (std::size_t k = 0; k < steps.size(); ++k) {
        face.push_back({radii[k] * std::cos(angle), radii[k] * std::sin(angle)});
        angle += 2 * std::numbers::pi * steps[k] / total;
    }
    return face;
}

// Columns of whole-number heights on a base from 0 to their count, counter-clockwise; the base has a
// straight corner under every column edge, and so does the top where two columns are equally high.
std::vector<Point2> columnsFace(const std::uint8_t* data, std::size_t size) {
    const std::size_t count = std::min<std::size_t>(size, 48);
    if (count == 0) {
        return {};
    }
    std::vector<Point2> face;
    for (std::size_t x = 0; x <= count; ++x) {
        face.push_back({static_cast<double>(x), 0});
    }
    for (std::size_t column = count; column-- > 0;) {
        const double height = 1 + data[column] % 16;
        const Point2 right{static_cast<double>(column + 1), height};
        const Point2 left{static_cast<double>(column), height};
        if (face.back().x != right.x || face.back().y != right.y) {
            face.push_back(right);
        }
        face.push_back(left);
    }
    return face;
}

double signedArea(const std::vector<Point2>& face) {
    double twice = 0;
    for (std::size_t k = 0; k < face.size(); ++k) {
        const Point2& a = face[k];
        const Point2& b = face[(k + 1) % face.size()];
        twice += a.x * b.y - b.x * a.y;
    }
    return twice / 2;
}

std::string describe(const sim::detail::FaceCorners& corners) {
    std::ostringstream text;
    text.precision(17);
    text << corners.size() << " corners:";
    for (const Vertex& v : corners) {
        text << " (" << v.x << ", " << v.y << ", " << v.z << ")";
    }
    return text.str();
}

} // namespace

// Bytes: 0 the outline's kind (bit 0) and winding (bit 1); 1-3 the plane's turn; 4-6 its offset; the
// rest the outline's.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kHeader = 7;
    if (size < kHeader) {
        return 0;
    }
    std::vector<Point2> face = (data[0] & 1) != 0 ? columnsFace(data + kHeader, size - kHeader)
                                                  : starFace(data + kHeader, size - kHeader);
    if (face.size() < 3) {
        return 0;
    }
    double area = signedArea(face); // counter-clockwise: positive
    if ((data[0] & 2) != 0) {
        std::reverse(face.begin(), face.end());
        area = -area;
    }

    // The plane's turn: about z, then x, then z again; its normal is where the turn takes +z.
    const auto turn = [&](std::size_t i) { return 2 * std::numbers::pi * data[i] / 256.0; };
    const double ca = std::cos(turn(1)), sa = std::sin(turn(1));
    const double cb = std::cos(turn(2)), sb = std::sin(turn(2));
    const double cc = std::cos(turn(3)), sc = std::sin(turn(3));
    const auto place = [&](double x, double y, double z) {
        const double x1 = ca * x - sa * y, y1 = sa * x + ca * y;
        const double y2 = cb * y1 - sb * z, z2 = sb * y1 + cb * z;
        return Vertex{cc * x1 - sc * y2, sc * x1 + cc * y2, z2};
    };
    const Vertex offset{(data[4] - 128.0) * 8, (data[5] - 128.0) * 8, (data[6] - 128.0) * 8};
    sim::detail::FaceCorners corners;
    double extent = 0;
    for (const Point2& p : face) {
        const Vertex v = place(p.x, p.y, 0);
        corners.push_back({v.x + offset.x, v.y + offset.y, v.z + offset.z});
        extent = std::max({extent, std::abs(p.x), std::abs(p.y)});
    }
    const Vertex normal = place(0, 0, area > 0 ? 1 : -1);
    const double faceArea = std::abs(area);

    const auto triangles = sim::detail::triangulateFace(corners);
    const std::string what = describe(corners);
    std::vector<bool> used(corners.size(), false);
    double covered = 0;
    double signedCovered = 0;
    // Rounding: the corners lie up to a thousand units from the origin.
    const double tolerance = 1e-9 * (faceArea + extent * extent + 1e3);
    for (const auto& triangle : triangles) {
        for (const std::size_t k : triangle) {
            FUZZ_CHECK(k < corners.size(), "a corner position out of range in the cut of " + what);
            used[k] = true;
        }
        FUZZ_CHECK(triangle[0] != triangle[1] && triangle[1] != triangle[2] && triangle[0] != triangle[2],
                   "a triangle uses a corner twice in the cut of " + what);
        const Vertex twice = cross(minus(corners[triangle[1]], corners[triangle[0]]),
                                   minus(corners[triangle[2]], corners[triangle[0]]));
        const double along = dot(twice, normal) / 2;
        FUZZ_CHECK(along >= -tolerance, "triangle (" + std::to_string(triangle[0]) + ", " +
                                            std::to_string(triangle[1]) + ", " + std::to_string(triangle[2]) +
                                            ") is wound against the face " + what);
        covered += std::sqrt(dot(twice, twice)) / 2;
        signedCovered += along;
    }
    FUZZ_CHECK(std::all_of(used.begin(), used.end(), [](bool u) { return u; }),
               "a corner is in no triangle of the cut of " + what);
    FUZZ_CHECK(std::abs(covered - faceArea) <= tolerance && std::abs(signedCovered - faceArea) <= tolerance,
               "the triangles cover " + std::to_string(covered) + " of the face's " +
                   std::to_string(faceArea) + " in " + what);
    return 0;
}
