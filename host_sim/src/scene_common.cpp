// Scene loading by file extension, element type names and the GUID helpers of the scene loaders.

#include "InputChecks.hpp"
#include "scene_internal.hpp"
#include "sim/os/Utf8Path.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>

namespace sim {

// The lookup ignores ASCII letter case but needs the whole name: "Wall" and "WALL" give
// ElemType::Wall, while "walls" or an empty string gives nullopt. The table's names must stay
// lower case, since only the input is folded.
std::optional<API_ElemTypeID> elemTypeFromName(const std::string& name) {
    static constexpr std::array<std::pair<std::string_view, API_ElemTypeID>, 11> names{{
        {"wall", ElemType::Wall},
        {"column", ElemType::Column},
        {"beam", ElemType::Beam},
        {"window", ElemType::Window},
        {"door", ElemType::Door},
        {"object", ElemType::Object},
        {"lamp", ElemType::Lamp},
        {"slab", ElemType::Slab},
        {"roof", ElemType::Roof},
        {"mesh", ElemType::Mesh},
        {"camera", ElemType::Camera},
    }};
    std::string lower(name);
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold for non-ASCII bytes.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const auto& [typeName, code] : names) {
        if (typeName == lower) {
            return code;
        }
    }
    return std::nullopt;
}

Scene loadScene(const std::filesystem::path& file) {
    detail::requireRegularFile(file, "scene file");
    std::string ext = os::utf8Of(file.extension());
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // extension() keeps its dot, so "Plan.JSON" arrives here as ".json". Any other extension, or
    // none, goes to assimp.
    if (ext == ".json") {
        return loadJsonScene(file);
    }
    return importAssimpScene(file);
}

} // namespace sim

namespace sim::detail {

namespace {

// FNV-1a: xor first, then multiply, wrapping modulo 2^64. The caller picks the basis, so one name
// can yield two different hashes. The unsigned char keeps bytes from 0x80 up from being
// sign-extended.
std::uint64_t fnv1a64(std::string_view text, std::uint64_t basis) {
    std::uint64_t h = basis;
    for (unsigned char c : text) {
        h ^= c;
        h *= 0x100000001B3ull;
    }
    return h;
}

// splitmix64's finaliser: spreads every input bit over the whole word.
std::uint64_t mix64(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

} // namespace

// Changing a constant or a step here changes the GUIDs of imported elements, which must stay the
// same between runs.
GS::Guid nameBasedGuid(std::string_view name) {
    const std::uint64_t hi = mix64(fnv1a64(name, 0xCBF29CE484222325ull));
    // Mixing hi into the second hash makes the low half depend on both hashes.
    const std::uint64_t lo = mix64(fnv1a64(name, 0x84222325CBF29CE4ull) ^ hi);
    std::array<std::uint8_t, 16> bytes{};
    for (int i = 0; i < 8; ++i) {
        // Most significant byte first on any machine: i = 0 shifts by 56, i = 7 by 0.
        bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(hi >> (56 - 8 * i));
        bytes[static_cast<std::size_t>(8 + i)] = static_cast<std::uint8_t>(lo >> (56 - 8 * i));
    }
    // Only the top four bits are replaced: 0x5C becomes 0x8C.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x80); // version 8: name-derived, our own
    // Only the top two bits are replaced: 0xDC becomes 0x9C.
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80); // RFC 9562 variant
    return GS::Guid(bytes);
}

std::optional<GS::Guid> parseGuidText(std::string_view text) {
    // The host's parser gives the null GUID for malformed text; a well-formed text reads back as itself.
    const GS::Guid guid(text);
    // 38 characters are the 36 of the plain form plus two braces, dropped because the text is
    // compared with the brace-free form.
    if (text.size() == 38 && text.front() == '{' && text.back() == '}') {
        text = text.substr(1, 36);
    }
    const std::string back = guid.ConvertToString();
    // The sizes are compared first, as std::equal would otherwise read past the end of back. Only
    // the input is upper-cased, so this relies on ConvertToString giving upper case.
    const bool same =
        text.size() == back.size() && std::equal(text.begin(), text.end(), back.begin(), [](char a, char b) {
            return std::toupper(static_cast<unsigned char>(a)) == b;
        });
    return same ? std::optional<GS::Guid>(guid) : std::nullopt;
}

std::string guidText(const GS::Guid& guid) {
    return guid.ConvertToString();
}

std::uint32_t packArgb(std::uint8_t a, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    const std::array<std::uint8_t, 4> bytes{a, r, g, b};
    std::uint32_t pixel = 0;
    // Copying bytes instead of shifting fixes the memory order; the integer's value therefore
    // depends on the machine. A, R, G, B = FF, 11, 22, 33 reads as 0x332211FF on a little-endian
    // one.
    std::memcpy(&pixel, bytes.data(), sizeof pixel);
    return pixel;
}

Modeler::Camera framingCamera(const ModelerAPI::Data::Model& model) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    // Inverted infinite bounds let the first vertex set both corners.
    ModelerAPI::Vertex lo{inf, inf, inf};
    ModelerAPI::Vertex hi{-inf, -inf, -inf};
    bool any = false;
    for (const auto& element : model.elements) {
        for (const auto& body : element.bodies) {
            for (const auto& v : body.vertices) {
                lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
                hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
                any = true;
            }
        }
    }
    // Without a vertex the bounds are still infinite and the centre would be NaN.
    if (!any) {
        return Modeler::Camera();
    }
    const ModelerAPI::Vertex centre{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
    const double diagonal = std::hypot(hi.x - lo.x, hi.y - lo.y, hi.z - lo.z);
    // Far enough for the bounding sphere to fit a 60 degree cone, and never closer than a metre.
    const double distance = std::max(diagonal, 1.0) * 1.1;
    // Direction from the centre to the eye; dividing by its length, about 1.097, puts the eye
    // exactly `distance` away. A diagonal of 10 gives 11, one of 0.2 gives 1.1.
    const double dx = -0.6, dy = -0.8, dz = 0.45;
    const double norm = std::hypot(dx, dy, dz);
    const ModelerAPI::Vertex eye{centre.x + dx / norm * distance, centre.y + dy / norm * distance,
                                 centre.z + dz / norm * distance};
    // The distance factor assumes this field of view: a sphere of radius d/2 fills a 60 degree
    // cone at distance d, and 1.1 leaves a margin.
    return Modeler::Camera(eye, centre, 0.0, DefaultFieldOfView);
}

} // namespace sim::detail
