#include "GXPngData.hpp"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

// PNG settings: every texture of a model is written on each transfer, so encoding speed matters more
// than the last bytes. Every row gets the "Up" filter. Images in which LZ77 matches pay (most textures:
// wood, brick, tiles, anything with repeated structure) are compressed by libdeflate at level 1; images
// that are mostly fine noise (photographs with sensor grain) are Huffman-coded without matches by zlib,
// which is faster there and gives smaller files than looking for matches that are not there. A sample of
// rows from the middle of the image decides. On 1024 x 1024 photo-like textures this encodes three to
// five times faster than zlib at level 2 with the "Sub" filter and gives files 5-15 % larger than
// libpng's defaults (zlib level 6, a filter chosen per row), which take ten to twenty times as long.
namespace {

constexpr int CompressionLevel = 1;
constexpr std::uint8_t UpFilter = 2;
// The sample: this many rows from the middle of images of at least this many filtered bytes; smaller
// images are compressed with matches straight away.
constexpr std::size_t SampleRows = 64;
constexpr std::size_t SampledImageBytes = std::size_t{256} << 10;

struct CompressorRelease {
    void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};

// A buffer that is only ever written in full before it is read: grown without clearing.
struct ByteBuffer {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t capacity = 0;

    std::uint8_t* reserve(std::size_t size) {
        if (capacity < size) {
            bytes.reset();
            bytes = std::make_unique_for_overwrite<std::uint8_t[]>(size);
            capacity = size;
        }
        return bytes.get();
    }
};

// Each thread keeps its compressor and buffers from image to image: fresh memory costs a page fault per
// page on first touch, which took as long as compressing a photographic texture. Buffers past this size
// are freed once their image is written.
constexpr std::size_t KeptBufferBytes = std::size_t{32} << 20;

// zlib's stream for Huffman coding alone, set up on first use and reset for each image after that.
class LiteralCoder {
public:
    LiteralCoder() = default;
    ~LiteralCoder() {
        if (ready) {
            deflateEnd(&stream);
        }
    }
    LiteralCoder(const LiteralCoder&) = delete;
    LiteralCoder& operator=(const LiteralCoder&) = delete;

    // The compressed size of `in` in `out`; 0 when zlib fails. `out` holds at least bound(inSize).
    std::size_t compress(const std::uint8_t* in, std::size_t inSize, std::uint8_t* out,
                         std::size_t outCapacity) {
        if (!start()) {
            return 0;
        }
        stream.next_in = const_cast<std::uint8_t*>(in); // zlib's interface predates const
        stream.avail_in = static_cast<uInt>(inSize);
        stream.next_out = out;
        stream.avail_out = static_cast<uInt>(outCapacity);
        return deflate(&stream, Z_FINISH) == Z_STREAM_END ? stream.total_out : 0;
    }

    // Room enough for compressing `inSize` bytes; 0 when zlib cannot start.
    std::size_t bound(std::size_t inSize) {
        return start() ? deflateBound(&stream, static_cast<uLong>(inSize)) : 0;
    }

private:
    bool start() {
        if (ready) {
            return deflateReset(&stream) == Z_OK;
        }
        ready = deflateInit2(&stream, CompressionLevel, Z_DEFLATED, 15, 8, Z_HUFFMAN_ONLY) == Z_OK;
        return ready;
    }

    z_stream stream{};
    bool ready = false;
};

struct EncoderStore {
    std::unique_ptr<libdeflate_compressor, CompressorRelease> compressor;
    LiteralCoder literals;
    ByteBuffer filtered;
    ByteBuffer compressed;
};

EncoderStore& threadStore() {
    thread_local EncoderStore store;
    return store;
}

// Byte-wise a - b on four bytes at once, without borrows between them.
std::uint32_t subtractBytes(std::uint32_t a, std::uint32_t b) {
    constexpr std::uint32_t High = 0x80808080u;
    return ((a | High) - (b & ~High)) ^ ((a ^ ~b) & High);
}

// One row: pixels A, R, G, B become R, G, B, A, each byte less the byte above it (0 above the first row).
void filterRow(const std::uint8_t* row, const std::uint8_t* above, std::size_t pixels, std::uint8_t* out) {
    *out++ = UpFilter;
    if constexpr (std::endian::native == std::endian::little) {
        for (std::size_t i = 0; i < pixels; ++i) {
            std::uint32_t argb = 0, aboveArgb = 0;
            std::memcpy(&argb, row + 4 * i, 4);
            if (above != nullptr) {
                std::memcpy(&aboveArgb, above + 4 * i, 4);
            }
            // In memory A, R, G, B is the word B G R A (most significant first); R, G, B, A is A B G R.
            const std::uint32_t rgba = std::rotr(subtractBytes(argb, aboveArgb), 8);
            std::memcpy(out + 4 * i, &rgba, 4);
        }
    } else {
        for (std::size_t i = 0; i < pixels; ++i) {
            for (std::size_t c = 0; c < 4; ++c) {
                const std::size_t from = 4 * i + (c + 1) % 4;
                out[4 * i + c] = static_cast<std::uint8_t>(row[from] - (above != nullptr ? above[from] : 0));
            }
        }
    }
}

// The bytes Huffman coding alone would need for `data`: the entropy of its byte frequencies (the codes
// themselves come out a little longer).
double literalOnlyBytes(const std::uint8_t* data, std::size_t size) {
    std::array<std::size_t, 256> counts{};
    for (std::size_t i = 0; i < size; ++i) {
        ++counts[data[i]];
    }
    double bits = 0;
    for (const std::size_t count : counts) {
        if (count > 0) {
            bits += static_cast<double>(count) *
                    std::log2(static_cast<double>(size) / static_cast<double>(count));
        }
    }
    return bits / 8;
}

// Whether matches make the image smaller than Huffman coding alone would, judged on the middle rows.
// `scratch` holds at least the LZ bound of the whole image.
bool matchesPay(libdeflate_compressor* compressor, const std::uint8_t* filtered, std::size_t filteredRowBytes,
                std::size_t height, std::uint8_t* scratch, std::size_t scratchSize) {
    const std::size_t imageBytes = filteredRowBytes * height;
    if (imageBytes < SampledImageBytes || imageBytes > std::numeric_limits<uInt>::max()) {
        return true; // small images compress fast either way; zlib takes at most 4 GiB in one call
    }
    const std::size_t rows = std::min(SampleRows, height);
    const std::uint8_t* sample = filtered + (height - rows) / 2 * filteredRowBytes;
    const std::size_t sampleSize = rows * filteredRowBytes;
    const std::size_t withMatches =
        libdeflate_zlib_compress(compressor, sample, sampleSize, scratch, scratchSize);
    return static_cast<double>(withMatches) < literalOnlyBytes(sample, sampleSize);
}

} // namespace

std::span<const std::uint8_t> compressPngImageData(const GSPixMap& pixMap) {
    EncoderStore& store = threadStore();
    if (!store.compressor) {
        store.compressor.reset(libdeflate_alloc_compressor(CompressionLevel));
        if (!store.compressor) {
            return {};
        }
    }
    const auto width = static_cast<std::size_t>(pixMap.width);
    const auto height = static_cast<std::size_t>(pixMap.height);
    const std::size_t rowBytes = pixMap.RowBytes();
    const std::size_t filteredRowBytes = 1 + rowBytes;
    const std::size_t filteredSize = filteredRowBytes * height;
    try {
        std::uint8_t* filtered = store.filtered.reserve(filteredSize);
        for (std::size_t y = 0; y < height; ++y) {
            const std::uint8_t* row = pixMap.pixels.data() + y * rowBytes;
            filterRow(row, y == 0 ? nullptr : row - rowBytes, width, filtered + y * filteredRowBytes);
        }
        // Compressing into a buffer of the bound's size always succeeds.
        const std::size_t bound = libdeflate_zlib_compress_bound(store.compressor.get(), filteredSize);
        std::uint8_t* compressed = store.compressed.reserve(bound);
        if (matchesPay(store.compressor.get(), filtered, filteredRowBytes, height, compressed, bound)) {
            return {compressed, libdeflate_zlib_compress(store.compressor.get(), filtered, filteredSize,
                                                         compressed, bound)};
        }
        const std::size_t literalBound = store.literals.bound(filteredSize);
        if (literalBound == 0) {
            return {};
        }
        compressed = store.compressed.reserve(literalBound);
        return {compressed, store.literals.compress(filtered, filteredSize, compressed, literalBound)};
    } catch (const std::bad_alloc&) {
        return {};
    }
}

void releaseOversizedPngBuffers() {
    EncoderStore& store = threadStore();
    for (ByteBuffer* buffer : {&store.filtered, &store.compressed}) {
        if (buffer->capacity > KeptBufferBytes) {
            *buffer = ByteBuffer{};
        }
    }
}
