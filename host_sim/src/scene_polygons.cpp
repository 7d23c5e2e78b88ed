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

// Relative tolerances of the test for a flat convex face: a corner bent or turned by less than this,
// measured against the face's size, is straight. Coordinates come from single-precision files.
constexpr double kFlatness = 1e-4;
constexpr double kTurn = 1e-9;

bool isZero(const Vector& v) {
    return v.x == 0 && v.y == 0 && v.z == 0;
}

struct Point2 {
    double u = 0, v = 0;
};
bool same(const Point2& p, const Point2& q) {
    return p.u == q.u && p.v == q.v;
}

// s + e == a + b exactly.
void twoSum(double a, double b, double& s, double& e) {
    s = a + b;
    const double bPart = s - a;
    e = (a - (s - bPart)) + (b - bPart);
}

// The sign of the turn from a to b to c (positive: left, counter-clockwise), exact: a corner on a
// diagonal is on it for every test that asks, whichever corners it is asked with. Rounding decides the
// sign only when the turn is far from zero; otherwise the six products of the determinant are summed
// without rounding.
int turnSign(const Point2& a, const Point2& b, const Point2& c) {
    const double left = (a.u - c.u) * (b.v - c.v);
    const double right = (a.v - c.v) * (b.u - c.u);
    const double det = left - right;
    constexpr double kEpsilon = 0x1p-53;
    constexpr double kBound = (3 + 16 * kEpsilon) * kEpsilon;
    const double bound = kBound * (std::abs(left) + std::abs(right));
    if (det > bound || -det > bound) {
        return det > 0 ? 1 : -1;
    }
    // Coordinates of few digits (an outline along the axes) make the differences and their products
    // exact: their comparison is the sign.
    const auto exactDifference = [](double x, double y, double d) {
        double sum = 0, error = 0;
        twoSum(x, -y, sum, error);
        return sum == d && error == 0;
    };
    if (exactDifference(a.u, c.u, a.u - c.u) && exactDifference(b.v, c.v, b.v - c.v) &&
        exactDifference(a.v, c.v, a.v - c.v) && exactDifference(b.u, c.u, b.u - c.u) &&
        std::fma(a.u - c.u, b.v - c.v, -left) == 0 && std::fma(a.v - c.v, b.u - c.u, -right) == 0) {
        return left > right ? 1 : left < right ? -1 : 0;
    }
    // a.u b.v - a.u c.v - a.v b.u + a.v c.u + b.u c.v - b.v c.u, each product as two doubles, added into
    // an expansion: components in increasing size, none overlapping, so the largest one gives the sign.
    const double factors[6][2] = {{a.u, b.v}, {-a.u, c.v}, {-a.v, b.u}, {a.v, c.u}, {b.u, c.v}, {-b.v, c.u}};
    std::array<double, 12> expansion{};
    std::size_t size = 0;
    const auto add = [&](double term) {
        for (std::size_t i = 0; i < size; ++i) {
            twoSum(term, expansion[i], term, expansion[i]);
        }
        expansion[size++] = term;
    };
    for (const auto& [x, y] : factors) {
        const double product = x * y;
        add(std::fma(x, y, -product));
        add(product);
    }
    for (std::size_t i = size; i-- > 0;) {
        if (expansion[i] != 0) {
            return expansion[i] > 0 ? 1 : -1;
        }
    }
    return 0;
}

// Inside or on the edges: a corner on the cut that would close the ear makes the rest touch itself there.
// A corner at the same place as one of the ear's (a face that returns to a point) does not count.
bool blocks(const Point2& p, const Point2& a, const Point2& b, const Point2& c) {
    return !same(p, a) && !same(p, b) && !same(p, c) && turnSign(a, b, p) >= 0 && turnSign(b, c, p) >= 0 &&
           turnSign(c, a, p) >= 0;
}

// A corner seen along the normal's largest component, so that the face winds counter-clockwise.
Point2 projected(const Vertex& c, const Vector& normal) {
    const double ax = std::abs(normal.x), ay = std::abs(normal.y), az = std::abs(normal.z);
    if (az >= ax && az >= ay) {
        return {c.x, normal.z >= 0 ? c.y : -c.y};
    }
    if (ay >= ax) {
        return {c.z, normal.y >= 0 ? c.x : -c.x};
    }
    return {c.y, normal.x >= 0 ? c.z : -c.z};
}

// Every corner, fanned from the first.
void fanAll(std::size_t count, std::vector<std::array<std::size_t, 3>>& triangles) {
    for (std::size_t k = 1; k + 1 < count; ++k) {
        triangles.push_back({0, k, k + 1});
    }
}

// A corner of the ring that ear clipping cuts down: the face's corner it stands for, where it lies in
// the face's plane and its neighbours still on the ring.
struct RingCorner {
    Point2 at;
    std::size_t corner = 0;
    std::size_t prev = 0, next = 0;
    bool convex = false;  // turns left
    bool removed = false; // cut off with an ear
    bool listed = false;  // among the corners that may block an ear
};

// Ear clipping of the ring: an ear is a corner that turns left and whose triangle holds no other
// corner. Only corners that do not turn left can lie in an ear's triangle when nothing else does, so
// only those are looked at. After an ear is cut the scan goes back one corner, whose ear the cut may
// have opened, and goes on from there: a face with few notches is cut in about one round. What no round
// can cut (a face that crosses itself) is fanned.
void clipEars(std::vector<RingCorner>& ring, std::vector<std::array<std::size_t, 3>>& triangles) {
    const std::size_t m = ring.size();
    std::vector<std::size_t> notConvex;
    const auto classify = [&](std::size_t k) {
        RingCorner& r = ring[k];
        r.convex = turnSign(ring[r.prev].at, r.at, ring[r.next].at) > 0;
        if (!r.convex && !r.listed) {
            r.listed = true;
            notConvex.push_back(k);
        }
    };
    for (std::size_t k = 0; k < m; ++k) {
        ring[k].prev = (k + m - 1) % m;
        ring[k].next = (k + 1) % m;
    }
    for (std::size_t k = 0; k < m; ++k) {
        classify(k);
    }
    const auto isEar = [&](std::size_t b) {
        if (!ring[b].convex) {
            return false; // a reflex or straight corner is no ear
        }
        const std::size_t a = ring[b].prev, c = ring[b].next;
        return std::none_of(notConvex.begin(), notConvex.end(), [&](std::size_t j) {
            const RingCorner& r = ring[j];
            return !r.removed && !r.convex && j != a && j != c &&
                   blocks(r.at, ring[a].at, ring[b].at, ring[c].at);
        });
    };
    std::size_t left = m, k = 0, tried = 0;
    while (left > 3 && tried < left) {
        if (!isEar(k)) {
            k = ring[k].next;
            ++tried;
            continue;
        }
        const std::size_t a = ring[k].prev, c = ring[k].next;
        triangles.push_back({ring[a].corner, ring[k].corner, ring[c].corner});
        ring[k].removed = true;
        ring[a].next = c;
        ring[c].prev = a;
        --left;
        classify(a);
        classify(c);
        k = a;
        tried = 0;
    }
    for (std::size_t b = ring[k].next; ring[b].next != k; b = ring[b].next) {
        triangles.push_back({ring[k].corner, ring[b].corner, ring[ring[b].next].corner});
    }
}

// A corner given again adds no edge: the turn at its first copy (corner k, whose edge `in` arrives) is
// towards the next other corner, and the copies themselves turn by 0. True when that turn is concave.
bool turnsAfterCopies(const FaceCorners& corners, std::size_t k, const Vector& in, const Vector& unit) {
    const std::size_t n = corners.size();
    Vector out = minus(corners[(k + 1) % n], corners[k]);
    if (!isZero(out) || isZero(in)) {
        return false;
    }
    for (std::size_t after = (k + 1) % n; isZero(out);) {
        after = (after + 1) % n;
        out = minus(corners[after], corners[k]);
    }
    return dot(cross(in, out), unit) < -kTurn * length(in) * length(out);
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
        if (std::abs(dot(minus(corners[k], corners[0]), unit)) > kFlatness * size) {
            return false;
        }
        const Vector in = minus(corners[k], corners[(k + n - 1) % n]);
        const Vector out = minus(corners[(k + 1) % n], corners[k]);
        const double turn = dot(cross(in, out), unit);
        if (turn < -kTurn * length(in) * length(out) ||
            (turn == 0 && turnsAfterCopies(corners, k, in, unit))) {
            return false;
        }
    }
    return true;
}

std::vector<std::array<std::size_t, 3>> triangulateFace(const FaceCorners& corners) {
    std::vector<std::array<std::size_t, 3>> triangles;
    const Vector normal = newellNormal(corners);
    if (corners.size() < 3 || !(length(normal) > 0) || !std::isfinite(length(normal))) {
        fanAll(corners.size(), triangles);
        return triangles;
    }
    // A corner that repeats the one before it (also across the end) adds no edge: its first copy stands
    // for it.
    std::vector<RingCorner> ring;
    ring.reserve(corners.size());
    for (std::size_t k = 0; k < corners.size(); ++k) {
        const Point2 at = projected(corners[k], normal);
        if (ring.empty() || !same(at, ring.back().at)) {
            ring.push_back({at, k});
        }
    }
    while (ring.size() > 1 && same(ring.back().at, ring.front().at)) {
        ring.pop_back();
    }
    if (ring.size() < 3) {
        fanAll(corners.size(), triangles);
        return triangles;
    }
    triangles.reserve(ring.size() - 2);
    clipEars(ring, triangles);
    return triangles;
}

} // namespace sim::detail
