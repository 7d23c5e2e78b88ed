#include "scene_polygons.hpp"

#include <algorithm>
#include <cmath>

namespace sim::detail {

namespace {

using ModelerAPI::Vector;
using ModelerAPI::Vertex;

Vector minus(const Vertex& a, const Vertex& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vector cross(const Vector& a, const Vector& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double dot(const Vector& a, const Vector& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
double length(const Vector& a) {
    return std::sqrt(dot(a, a));
}

// Relative tolerances: a corner bent or turned by less than this, measured against the face's size, is
// straight. Coordinates come from single-precision files.
constexpr double kFlatness = 1e-4;
constexpr double kTurn = 1e-9;

struct Point2 {
    double u = 0, v = 0;
};
double turn(const Point2& a, const Point2& b, const Point2& c) {
    return (b.u - a.u) * (c.v - b.v) - (b.v - a.v) * (c.u - b.u);
}
bool same(const Point2& p, const Point2& q) {
    return p.u == q.u && p.v == q.v;
}
// Inside or on the edges: a corner on the cut that would close the ear makes the rest touch itself there.
// A corner at the same place as one of the ear's (a face that returns to a point) does not count.
bool blocks(const Point2& p, const Point2& a, const Point2& b, const Point2& c) {
    return !same(p, a) && !same(p, b) && !same(p, c) && turn(a, b, p) >= 0 && turn(b, c, p) >= 0 &&
           turn(c, a, p) >= 0;
}

// The corners seen along the normal's largest component, wound counter-clockwise.
std::vector<Point2> projected(const FaceCorners& corners, const Vector& normal) {
    const double ax = std::abs(normal.x), ay = std::abs(normal.y), az = std::abs(normal.z);
    std::vector<Point2> points;
    points.reserve(corners.size());
    for (const Vertex& c : corners) {
        if (az >= ax && az >= ay) {
            points.push_back({c.x, normal.z >= 0 ? c.y : -c.y});
        } else if (ay >= ax) {
            points.push_back({c.z, normal.y >= 0 ? c.x : -c.x});
        } else {
            points.push_back({c.y, normal.x >= 0 ? c.z : -c.z});
        }
    }
    return points;
}

void fan(const std::vector<std::size_t>& left, std::vector<std::array<std::size_t, 3>>& triangles) {
    for (std::size_t k = 1; k + 1 < left.size(); ++k) {
        triangles.push_back({left[0], left[k], left[k + 1]});
    }
}

} // namespace

bool isFlatAndConvex(const FaceCorners& corners) {
    const std::size_t n = corners.size();
    if (n <= 3) {
        return true;
    }
    const Vector normal = newellNormal(corners);
    const double twiceArea = length(normal);
    if (twiceArea == 0 || !std::isfinite(twiceArea)) {
        return false;
    }
    const Vector unit{normal.x / twiceArea, normal.y / twiceArea, normal.z / twiceArea};
    double size = 0;
    for (std::size_t k = 0; k < n; ++k) {
        size = std::max(size, length(minus(corners[(k + 1) % n], corners[k])));
    }
    for (std::size_t k = 0; k < n; ++k) {
        const Vector in = minus(corners[k], corners[(k + n - 1) % n]);
        const Vector out = minus(corners[(k + 1) % n], corners[k]);
        if (std::abs(dot(minus(corners[k], corners[0]), unit)) > kFlatness * size ||
            dot(cross(in, out), unit) < -kTurn * length(in) * length(out)) {
            return false;
        }
    }
    return true;
}

std::vector<std::array<std::size_t, 3>> triangulateFace(const FaceCorners& corners) {
    std::vector<std::array<std::size_t, 3>> triangles;
    std::vector<std::size_t> left(corners.size());
    for (std::size_t k = 0; k < left.size(); ++k) {
        left[k] = k;
    }
    const Vector normal = newellNormal(corners);
    if (corners.size() < 3 || !(length(normal) > 0) || !std::isfinite(length(normal))) {
        fan(left, triangles);
        return triangles;
    }
    const std::vector<Point2> points = projected(corners, normal);
    triangles.reserve(corners.size() - 2);
    while (left.size() > 3) {
        const std::size_t m = left.size();
        bool clipped = false;
        for (std::size_t i = 0; i < m && !clipped; ++i) {
            const std::size_t a = left[(i + m - 1) % m], b = left[i], c = left[(i + 1) % m];
            if (turn(points[a], points[b], points[c]) <= 0) {
                continue; // a reflex or straight corner is no ear
            }
            const bool empty = std::none_of(left.begin(), left.end(), [&](std::size_t j) {
                return j != a && j != b && j != c && blocks(points[j], points[a], points[b], points[c]);
            });
            if (empty) {
                triangles.push_back({a, b, c});
                left.erase(left.begin() + static_cast<std::ptrdiff_t>(i));
                clipped = true;
            }
        }
        if (!clipped) {
            break;
        }
    }
    fan(left, triangles);
    return triangles;
}

} // namespace sim::detail
