#pragma once
// The pixmap behind the host's opaque GSPixMap handle (shared by the pixmap functions and the image writer).

#include <cstddef>
#include <cstdint>
#include <vector>

struct GSPixMap {
    static constexpr std::size_t BytesPerPixel = 4; // A, R, G, B

    std::int32_t width = 0;
    std::int32_t height = 0;
    double hRes = 72;
    double vRes = 72;
    std::vector<std::uint8_t> pixels; // rows top first, no padding between rows

    std::size_t RowBytes() const { return static_cast<std::size_t>(width) * BytesPerPixel; }
};
