#include "NodeGeometry.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace standin {
namespace {

// How far from 1 a normal's squared length may be and still count as a unit vector: well inside what
// glTF viewers and validators accept, and far above float rounding of a normalised vector.
constexpr double kUnitTolerance = 2e-4;

bool finite3(const float* v) {
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// The triangle's unit face normal by its winding; +z for a triangle without area.
std::array<float, 3> faceNormal(const float* a, const float* b, const float* c) {
    const double u[3]{double(b[0]) - a[0], double(b[1]) - a[1], double(b[2]) - a[2]};
    const double v[3]{double(c[0]) - a[0], double(c[1]) - a[1], double(c[2]) - a[2]};
    const double n[3]{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (!(length > 1e-30) || !std::isfinite(length)) {
        return {0.0f, 0.0f, 1.0f};
    }
    return {float(n[0] / length), float(n[1] / length), float(n[2] / length)};
}

// The normal as sent when it is a unit vector, else a usable one (see NodeGeometry::append).
template <class Face> void appendNormal(std::vector<float>& out, const float* sent, Face&& face) {
    if (finite3(sent)) {
        const double x = sent[0], y = sent[1], z = sent[2];
        const double squared = x * x + y * y + z * z;
        if (std::abs(squared - 1.0) <= kUnitTolerance) {
            out.insert(out.end(), sent, sent + 3);
            return;
        }
        const double length = std::sqrt(squared);
        if (length > 1e-12 && std::isfinite(length)) {
            out.insert(out.end(), {float(x / length), float(y / length), float(z / length)});
            return;
        }
    }
    const std::array<float, 3>& made = face();
    out.insert(out.end(), made.begin(), made.end());
}

} // namespace

void NodeGeometry::append(std::string material, const TriangleInput& input, bool keepArrays) {
    const bool hasNormals = keepArrays && input.normals != nullptr;
    const bool hasUvs = keepArrays && input.uvs != nullptr && input.uvComponents > 0;
    std::size_t index = primitives.size();
    for (std::size_t i = primitives.size(); i-- > 0;) {
        const Primitive& p = primitives[i];
        if (p.hasNormals == hasNormals && p.hasUvs == hasUvs && p.material == material) {
            index = i;
            break;
        }
    }
    if (index == primitives.size()) {
        Primitive& made = primitives.emplace_back();
        made.material = std::move(material);
        made.hasNormals = hasNormals;
        made.hasUvs = hasUvs;
    }
    Primitive& primitive = primitives[index];
    primitive.triangleCount += input.triangleCount;
    ListCall& list = lists.emplace_back();
    list.primitive = static_cast<std::uint32_t>(index);
    list.triangleCount = input.triangleCount;
    if (!keepArrays) {
        return;
    }
    list.firstKept = static_cast<std::uint32_t>(primitive.positions.size() / 9);
    const auto triangles = static_cast<std::size_t>(input.triangleCount);
    if (primitive.positions.empty()) {
        // A node of one list per material keeps exactly its corners; later lists grow the arrays.
        primitive.positions.reserve(triangles * 9);
        primitive.normals.reserve(hasNormals ? triangles * 9 : 0);
        primitive.uvs.reserve(hasUvs ? triangles * 6 : 0);
    }
    const auto uvStride = static_cast<std::size_t>(input.uvComponents);
    const std::size_t uvTaken = std::min<std::size_t>(uvStride, 2);
    for (std::size_t t = 0; t < triangles; ++t) {
        const float* corner = input.positions + t * 9;
        if (!finite3(corner) || !finite3(corner + 3) || !finite3(corner + 6)) {
            continue; // nothing a viewer could draw, and not finite bounds
        }
        primitive.positions.insert(primitive.positions.end(), corner, corner + 9);
        if (hasNormals) {
            std::optional<std::array<float, 3>> face;
            const auto faceOnce = [&]() -> const std::array<float, 3>& {
                if (!face) {
                    face = faceNormal(corner, corner + 3, corner + 6);
                }
                return *face;
            };
            for (std::size_t k = 0; k < 3; ++k) {
                appendNormal(primitive.normals, input.normals + t * 9 + k * 3, faceOnce);
            }
        }
        if (hasUvs) {
            for (std::size_t k = 0; k < 3; ++k) {
                const float* sent = input.uvs + (t * 3 + k) * uvStride;
                for (std::size_t c = 0; c < 2; ++c) {
                    const float value = c < uvTaken ? sent[c] : 0.0f;
                    primitive.uvs.push_back(std::isfinite(value) ? value : 0.0f);
                }
            }
        }
    }
    list.kept = static_cast<std::uint32_t>(primitive.positions.size() / 9 - list.firstKept);
}

void NodeGeometry::shrink() {
    for (Primitive& p : primitives) {
        // Growing doubles the room; a node keeps what it holds, not what the last list made room for.
        for (std::vector<float>* array : {&p.positions, &p.normals, &p.uvs}) {
            if (array->capacity() > array->size() + array->size() / 8) {
                array->shrink_to_fit();
            }
        }
    }
    if (lists.capacity() > lists.size() + lists.size() / 8 + 4) {
        lists.shrink_to_fit();
    }
}

std::int64_t NodeGeometry::triangleCount() const {
    std::int64_t count = 0;
    for (const Primitive& p : primitives) {
        count += p.triangleCount;
    }
    return count;
}

} // namespace standin
