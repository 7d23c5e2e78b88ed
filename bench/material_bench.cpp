// createMaterialData of a material with a 1024 x 1024 texture: conversion, pixmap copy and PNG encoding
// of a photo-like image (smooth wood-grain bands with fine noise), written into a temporary folder.

#include "support/TempFolder.hpp"
#include "texture_images.hpp"
#include "vexac_Exporter/MaterialConversion.hpp"

#include "ModelerAPI.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace {

namespace Data = ModelerAPI::Data;

void BM_CreateMaterialDataWithTexture(benchmark::State& state) {
    const test_support::TempFolder temp("bench-material");
    const std::filesystem::path& folder = temp.path();

    Data::Material data;
    data.name = GS::UniString("Wood - Oak Natural Floor");
    data.surfaceColor = {0.6, 0.4, 0.2};
    data.texture =
        bench_textures::woodGrain(static_cast<std::int32_t>(state.range(0)), 99, "C:\\Maps\\Oak floor.jpg");
    ModelerAPI::Material material;
    material.Bind(&data);
    MeshUtil::TextureNameRegistry names;

    std::uintmax_t fileSize = 0;
    for (auto _ : state) {
        const MeshUtil::MaterialDataPtr record = MeshUtil::createMaterialData(material, 7, folder, names);
        if (!record->texture) {
            state.SkipWithError("the texture was not written");
            break;
        }
        fileSize = std::filesystem::file_size(folder / "Oak floor.png");
        benchmark::DoNotOptimize(record);
    }
    state.counters["png_bytes"] = static_cast<double>(fileSize);
    state.counters["raw_bytes"] = static_cast<double>(state.range(0) * state.range(0) * 4);
}
BENCHMARK(BM_CreateMaterialDataWithTexture)->Arg(1024)->Unit(benchmark::kMillisecond);

} // namespace
