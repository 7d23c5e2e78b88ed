#pragma once
// The image data of a PNG file (the contents of its IDAT chunks) made from a pixmap: every row filtered
// with the "Up" filter, then compressed as one zlib stream.

#include "GXPixMap.hpp"

#include <cstdint>
#include <span>

// The compressed image data of `pixMap` as 8-bit RGBA, in a buffer of the calling thread that stays
// valid until the thread's next call; empty when the compressor or the memory cannot be had.
std::span<const std::uint8_t> compressPngImageData(const GSPixMap& pixMap);

// Frees the calling thread's buffers if the last image made them larger than a thread keeps.
void releaseOversizedPngBuffers();
