// The simulated host's cutting of imported faces into triangles: a spiral band whose every inner corner
// is concave (2,000 and 4,000 corners), an L-shaped slab top as buildings have them, and the test that
// keeps a flat convex face whole, on a quad. Each reports faces per second.

#include "host_sim/src/scene_polygons.hpp"
#include "sim/face_shapes.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

using sim::detail::FaceCorners;

void BM_CutSpiral(benchmark::State& state) {
    const FaceCorners face = face_shapes::spiral(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(sim::detail::triangulateFace(face));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_CutSpiral)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_CutLShapedSlab(benchmark::State& state) {
    const FaceCorners face{{0, 0, 0.25}, {6, 0, 0.25}, {6, 3, 0.25},
                           {3, 3, 0.25}, {3, 6, 0.25}, {0, 6, 0.25}};
    for (auto _ : state) {
        benchmark::DoNotOptimize(sim::detail::triangulateFace(face));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_CutLShapedSlab);

void BM_ConvexTestOfAQuad(benchmark::State& state) {
    const FaceCorners face{{0, 0, 0}, {3.2, 0.4, 0}, {3.2, 0.4, 2.8}, {0, 0, 2.8}};
    for (auto _ : state) {
        benchmark::DoNotOptimize(sim::detail::isFlatAndConvex(face));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_ConvexTestOfAQuad);

} // namespace
