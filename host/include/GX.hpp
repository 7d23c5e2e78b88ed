#pragma once
// The host's pixmaps and image writer. A pixmap holds 32-bit ARGB pixels (bytes A, R, G, B), rows top first.

#include "FTM.hpp"
#include "GSRoot.hpp"
#include "HostExport.hpp"
#include "IO.hpp"

#include <cstdint>

struct GSPixMap;

// Returns nullptr when the size is not positive or memory cannot be had.
VEXAHOST_API GSPixMap* GXCreateGSPixMap(std::int32_t width, std::int32_t height, double hRes, double vRes,
                                        std::int32_t flags);
VEXAHOST_API void* GXGetGSPixMapBaseAddr(GSPixMap* pixMap);
VEXAHOST_API std::int32_t GXGetGSPixMapWidth(const GSPixMap* pixMap);
VEXAHOST_API std::int32_t GXGetGSPixMapHeight(const GSPixMap* pixMap);
VEXAHOST_API void GXDeleteGSPixMap(GSPixMap* pixMap);

namespace GX {

class ImageSaveOptions;

class VEXAHOST_API Image {
public:
    explicit Image(const GSPixMap* pixMap);
    // Writes the image as the file type registered under `type` (PNG is the one the host knows).
    GSErrCode WriteToFile(const IO::Location& location, const FTM::TypeID& type,
                          const ImageSaveOptions* options = nullptr) const;

private:
    const GSPixMap* pixMap;
};

} // namespace GX
