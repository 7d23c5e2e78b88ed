/*
 * Creates, exposes and frees the pixel buffers behind GSPixMap handles. Creation reports failure
 * as null, and the other functions accept that null.
 */
#include "GXPixMap.hpp"
#include "GX.hpp"

#include <limits>
#include <memory>
#include <new>
#include <stdexcept>

GSPixMap* GXCreateGSPixMap(std::int32_t width, std::int32_t height, double hRes, double vRes, std::int32_t) {
    if (width <= 0 || height <= 0) {
        return nullptr;
    }
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    // Dividing avoids the overflow that w * h * 4 could cause. With a 32-bit size_t and h = 40000
    // the limit is 26843, so a width of 30000 is refused.
    if (w > std::numeric_limits<std::size_t>::max() / GSPixMap::BytesPerPixel / h) {
        return nullptr;
    }
    try {
        auto pixMap = std::make_unique<GSPixMap>();
        pixMap->width = width;
        pixMap->height = height;
        pixMap->hRes = hRes;
        pixMap->vRes = vRes;
        pixMap->pixels.assign(w * h * GSPixMap::BytesPerPixel, 0); // transparent black
        return pixMap.release(); // owned by the caller until GXDeleteGSPixMap
    } catch (const std::bad_alloc&) {
        return nullptr;
    } catch (const std::length_error&) {
        return nullptr;
    }
}

// The address points into the pixmap's own storage and is invalid once the pixmap is deleted.
void* GXGetGSPixMapBaseAddr(GSPixMap* pixMap) {
    return pixMap == nullptr ? nullptr : pixMap->pixels.data();
}

std::int32_t GXGetGSPixMapWidth(const GSPixMap* pixMap) {
    return pixMap == nullptr ? 0 : pixMap->width;
}

std::int32_t GXGetGSPixMapHeight(const GSPixMap* pixMap) {
    return pixMap == nullptr ? 0 : pixMap->height;
}

// The unique_ptr deletes the pixmap on return; null does nothing.
void GXDeleteGSPixMap(GSPixMap* pixMap) {
    std::unique_ptr<GSPixMap> owned(pixMap);
}
