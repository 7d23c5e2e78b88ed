#pragma once
// A material's attribute index as the two receivers hold it: the package exporter as the number, the
// live synchroniser as the host's index object it read the material through (its GetIndex).

#include "ModelerAPI.hpp"

#include <cstdint>

namespace MeshUtil {

struct MaterialIndex {
    MaterialIndex(std::int32_t index) : value(index) {}
    MaterialIndex(const ModelerAPI::AttributeIndex& attribute) : value(attribute.GetIndex()) {}

    std::int32_t value;
};

} // namespace MeshUtil
