#pragma once
// An element's local system as the model views answer it: the host stores coordinates in the world
// system and converts on request.

#include "ModelerAPI.hpp"

namespace ModelerAPI::detail {

inline double dot(const Vector& a, const Vector& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// A direction (a normal, a light's direction or up vector) in the element's system: its components along
// the element's axes. Turned with the element, never shifted.
inline Vector toLocalDirection(const Data::Element& element, const Vector& world) {
    return Vector{dot(world, element.localXAxis), dot(world, element.localYAxis),
                  dot(world, element.localZAxis)};
}

// A point in the element's system: its offset from the element's origin along the element's axes.
inline Vertex toLocalPoint(const Data::Element& element, const Vertex& world) {
    const Vector offset{world.x - element.localOrigin.x, world.y - element.localOrigin.y,
                        world.z - element.localOrigin.z};
    return toLocalDirection(element, offset);
}

} // namespace ModelerAPI::detail
