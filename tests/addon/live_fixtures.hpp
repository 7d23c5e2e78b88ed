#pragma once
// Generated host models for the live link's tests and benchmarks: boxes and six-sided prisms, each one
// element with one body, spread over a grid, with a set of plain materials.

#include "ModelerAPI.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace live_test {

namespace Data = ModelerAPI::Data;

// "00000000-0000-4000-8000-" followed by the number as 12 hex digits.
inline GS::Guid numberedGuid(std::uint32_t number) {
    char text[40];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012X", number);
    return GS::Guid(std::string_view(text));
}

inline Data::ConvexPolygon face(std::vector<std::int32_t> indices, const ModelerAPI::Vector& normal) {
    Data::ConvexPolygon convex;
    convex.normals.assign(indices.size(), normal);
    convex.vertexIndices = std::move(indices);
    return convex;
}

inline Data::Polygon polygonOf(Data::ConvexPolygon convex, std::int32_t materialPosition) {
    Data::Polygon polygon;
    polygon.materialPosition = materialPosition;
    polygon.convexPolygons.push_back(std::move(convex));
    return polygon;
}

// A closed prism: a regular `sides`-gon of the given radius around (x, y), from z to z + height.
inline Data::MeshBody prismBody(double x, double y, double z, double radius, double height, int sides,
                                std::int32_t materialPosition) {
    Data::MeshBody body;
    const double pi = std::acos(-1.0);
    for (int level = 0; level < 2; ++level) {
        for (int i = 0; i < sides; ++i) {
            // A quarter turn for four sides gives an axis-aligned box.
            const double angle = 2 * pi * i / sides + (sides == 4 ? pi / 4 : 0);
            body.vertices.push_back(
                {x + radius * std::cos(angle), y + radius * std::sin(angle), z + level * height});
            body.textureCoordinates.push_back(
                ModelerAPI::TextureCoordinate{double(i) / sides, double(level)});
        }
    }
    std::vector<std::int32_t> bottom;
    std::vector<std::int32_t> top;
    for (int i = sides; i >= 1; --i) {
        bottom.push_back(i);
    }
    for (int i = 1; i <= sides; ++i) {
        top.push_back(sides + i);
    }
    body.polygons.push_back(polygonOf(face(bottom, {0, 0, -1}), materialPosition));
    body.polygons.push_back(polygonOf(face(top, {0, 0, 1}), materialPosition));
    for (int i = 1; i <= sides; ++i) {
        const int next = i % sides + 1;
        const double angle = 2 * pi * (i - 0.5) / sides + (sides == 4 ? pi / 4 : 0);
        body.polygons.push_back(
            polygonOf(face({i, next, sides + next, sides + i}, {std::cos(angle), std::sin(angle), 0}),
                      materialPosition));
    }
    return body;
}

inline Data::Material plainMaterial(std::int32_t attributeIndex, const std::string& name, double shade) {
    Data::Material material;
    material.attributeIndex = attributeIndex;
    material.name = GS::UniString(name);
    material.surfaceColor = {shade, 0.5, 1.0 - shade};
    material.specularReflection = 0.2;
    return material;
}

// `elements` elements (even numbers boxes, odd numbers six-sided prisms) over `materials` materials, on a
// grid with 1 m spacing; generation id 1 each. Element i has numberedGuid(i + 1).
inline Data::Model generatedModel(std::uint32_t elements, std::int32_t materials) {
    Data::Model model;
    for (std::int32_t m = 1; m <= materials; ++m) {
        model.materials.push_back(
            plainMaterial(100 + m, "Material " + std::to_string(m), double(m) / materials));
    }
    const auto columns = static_cast<std::uint32_t>(std::ceil(std::sqrt(double(elements))));
    model.elements.reserve(elements);
    for (std::uint32_t i = 0; i < elements; ++i) {
        Data::Element element;
        element.guid = numberedGuid(i + 1);
        element.genId = 1;
        element.typeCode = 6;
        const double x = double(i % columns);
        const double y = double(i / columns);
        element.localOrigin = {x, y, 0};
        const auto material = static_cast<std::int32_t>(i % static_cast<std::uint32_t>(materials)) + 1;
        element.bodies.push_back(prismBody(x, y, 0, 0.4, 0.5 + 0.1 * (i % 7), i % 2 == 0 ? 4 : 6, material));
        model.elements.push_back(std::move(element));
    }
    return model;
}

} // namespace live_test
