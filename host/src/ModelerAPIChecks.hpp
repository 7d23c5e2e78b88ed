#pragma once
// Index and binding checks shared by the model views. The checks sit on hot paths (mesh building asks
// for millions of vertices), so the failure side is kept out of line.

#include "GSRoot.hpp"

#include <cstddef>
#include <cstdint>

namespace ModelerAPI::detail {

[[noreturn]] void throwBadIndex(const char* what, std::int32_t index, std::size_t count);
[[noreturn]] void throwUnbound(const char* what);
[[noreturn]] void throwNoTextureCoordinate(std::int32_t vertexIndex);

// Turns a 1-based index into a 0-based position, or throws GS::GSException.
inline std::size_t position(const char* what, std::int32_t index, std::size_t count) {
    if (index < 1 || static_cast<std::size_t>(index) > count) [[unlikely]] {
        throwBadIndex(what, index, count);
    }
    return static_cast<std::size_t>(index) - 1;
}

template <typename T> inline const T& bound(const T* data, const char* what) {
    if (data == nullptr) [[unlikely]] {
        throwUnbound(what);
    }
    return *data;
}

} // namespace ModelerAPI::detail
