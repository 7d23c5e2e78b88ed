// The texture files of one pass: eight materials with 1024 x 1024 photo-like textures (wood grain and
// noisy gradients) converted together through MeshUtil::MaterialBatch, which encodes the files in
// parallel, beside the same materials converted one by one. Both report megapixels per second of wall
// time, and the size of the files written against libpng's default settings on the same images.

#include "support/TempFolder.hpp"
#include "texture_images.hpp"
#include "vexac_Exporter/MaterialBatch.hpp"
#include "vexac_Exporter/MaterialConversion.hpp"

#include "ModelerAPI.hpp"

#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace Data = ModelerAPI::Data;

// Eight textures of 1024 x 1024 make 8,388,608 pixels, or about 8.4 megapixels, per pass.
constexpr std::int32_t textureSide = 1024;
constexpr int texturesPerPass = 8;

// libpng calls this for each piece of output. The I/O pointer is the vector handed to
// png_set_write_fn, so that vector must outlive the writing.
void appendToBuffer(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Has to be given although it does nothing: for a null flush function libpng falls back to its
// own, which takes the I/O pointer for a FILE.
void flushNothing(png_structp) {}

// The size of the texture as libpng writes it with its default compression and filter choices.
std::size_t libpngDefaultSize(const Data::Texture& texture) {
    const auto width = static_cast<std::size_t>(texture.pixelXSize);
    std::vector<std::uint8_t> rgba(texture.pixels.size() * 4);
    for (std::size_t i = 0; i < texture.pixels.size(); ++i) {
        // The bytes of a pixel lie in memory as alpha, red, green, blue, and PNG wants alpha last:
        // 255, 10, 20, 30 becomes 10, 20, 30, 255. Copying bytes keeps this independent of the
        // machine's byte order.
        std::uint8_t argb[4];
        std::memcpy(argb, &texture.pixels[i], 4);
        const std::uint8_t pixel[4] = {argb[1], argb[2], argb[3], argb[0]};
        std::memcpy(&rgba[4 * i], pixel, 4);
    }
    std::vector<std::uint8_t> file;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // An error in one of the libpng calls below jumps back to here with a non-zero value; the
    // structures are then freed and the size is reported as 0. Both vectors are declared before
    // this point, so the jump does not skip their construction.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return 0;
    }
    png_set_write_fn(png, &file, appendToBuffer, flushNothing);
    // No compression level or filter is set anywhere, which is what leaves libpng at its defaults.
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(texture.pixelYSize), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (std::int32_t y = 0; y < texture.pixelYSize; ++y) {
        // Rows follow each other without padding: at a width of 1024, row 1 starts at byte 4096.
        png_write_row(png, &rgba[static_cast<std::size_t>(y) * width * 4]);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return file.size();
}

// Owns the materials that runPass binds its views to, along with the totals the counters are
// worked out from.
struct PassMaterials {
    std::vector<Data::Material> data;
    std::int64_t pixels = 0;
    std::size_t libpngDefaultBytes = 0;
};

// Built on the first call, which runPass makes before its loop, so image generation and the libpng
// comparison are not timed.
const PassMaterials& passMaterials() {
    static const PassMaterials pass = [] {
        PassMaterials result;
        for (int i = 0; i < texturesPerPass; ++i) {
            Data::Material material;
            // Both conversions pass 10 + i as the index too; the three places have to stay in
            // step.
            material.attributeIndex = 10 + i;
            material.name = GS::UniString("Material " + std::to_string(i + 1));
            const std::string name = "C:\\Maps\\map_" + std::to_string(i + 1) + ".jpg";
            const auto seed = static_cast<std::uint32_t>(1000 + 77 * i);
            // Even positions get wood grain and odd ones a gradient, four of each, with a
            // different seed and file name every time.
            material.texture = i % 2 == 0 ? bench_textures::woodGrain(textureSide, seed, name)
                                          : bench_textures::noisyGradient(textureSide, seed, name);
            result.pixels += static_cast<std::int64_t>(textureSide) * textureSide;
            // Must come before the material is moved into the list.
            result.libpngDefaultBytes += libpngDefaultSize(*material.texture);
            result.data.push_back(std::move(material));
        }
        return result;
    }();
    return pass;
}

// What a pass wrote into its folder, in bytes.
std::uintmax_t bytesWritten(const std::filesystem::path& folder) {
    std::uintmax_t total = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        total += entry.file_size();
    }
    return total;
}

template <typename ConvertPass> void runPass(benchmark::State& state, ConvertPass convertPass) {
    const PassMaterials& pass = passMaterials();
    std::vector<ModelerAPI::Material> materials(pass.data.size());
    for (std::size_t i = 0; i < materials.size(); ++i) {
        materials[i].Bind(&pass.data[i]);
    }
    const test_support::TempFolder folder("bench-pass");
    MeshUtil::TextureNameRegistry names;

    for (auto _ : state) {
        const std::vector<MeshUtil::MaterialDataPtr> records = convertPass(materials, folder.path(), names);
        for (const MeshUtil::MaterialDataPtr& record : records) {
            if (!record->texture) {
                state.SkipWithError("a texture was not written");
                return;
            }
        }
        benchmark::DoNotOptimize(records.data());
    }
    const auto written = static_cast<double>(bytesWritten(folder.path()));
    state.counters["megapixels_per_second"] = benchmark::Counter(
        static_cast<double>(pass.pixels) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["png_bytes"] = written;
    state.counters["size_vs_libpng_default"] = written / static_cast<double>(pass.libpngDefaultBytes);
}

void BM_WritePassTextures(benchmark::State& state) {
    runPass(state, [](const std::vector<ModelerAPI::Material>& materials, const std::filesystem::path& folder,
                      MeshUtil::TextureNameRegistry& names) {
        // A new batch per pass, so no materials carry over from the one before.
        MeshUtil::MaterialBatch batch(folder, names);
        for (std::size_t i = 0; i < materials.size(); ++i) {
            batch.add(materials[i], static_cast<std::int32_t>(10 + i));
        }
        return batch.convert();
    });
}
// The files are encoded on several threads, so only wall time shows the gain; the main thread's
// CPU time would leave the workers out.
BENCHMARK(BM_WritePassTextures)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WritePassTexturesOneByOne(benchmark::State& state) {
    runPass(state, [](const std::vector<ModelerAPI::Material>& materials, const std::filesystem::path& folder,
                      MeshUtil::TextureNameRegistry& names) {
        std::vector<MeshUtil::MaterialDataPtr> records;
        for (std::size_t i = 0; i < materials.size(); ++i) {
            // Each call finishes its material before the next begins, which is the sequential
            // figure the batch is compared with.
            records.push_back(
                MeshUtil::createMaterialData(materials[i], static_cast<std::int32_t>(10 + i), folder, names));
        }
        return records;
    });
}
BENCHMARK(BM_WritePassTexturesOneByOne)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
