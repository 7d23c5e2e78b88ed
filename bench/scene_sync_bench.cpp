// The live synchroniser on a generated model of 100,000 elements (boxes and six-sided prisms over 20
// materials) against the renderer stand-in, inside the simulated host with the add-on linked in:
//   BM_SceneSyncFull          the first pass of a new link (every material and element sent), the
//                             process's first included
//   BM_SceneSyncNoChange      a pass after which nothing changed
//   BM_SceneSyncNoChangeFloor the least such a pass must do: the model taken from the host and every
//                             element's GUID and generation id read and looked up among the sent ones
//   BM_SceneSyncMoved100      a pass after 100 elements were moved
//   BM_SyncElementsThreads/N  the first pass with N worker threads for the element step, the stand-in
//                             keeping the lists' counts only (BM_SyncElementsThreadsStored/N: and arrays)
// The stand-in keeps no per-call journal here and is reset between measurements (outside the timing) so
// its sessions stay small. The first-pass forms count the process's minor page faults during the timed
// passes (faults/pass): memory touched for the first time, all of it in the process's first pass, in a
// later pass only where a thread's heap grows beyond what it reached before.

#include "DirectLinker/GuidSet.hpp"
#include "DirectLinker/SceneSync.hpp"
#include "DirectLinker/TransferMode.hpp"
#include "addon/live_fixtures.hpp"
#include "bench_host.hpp"
#include "renderer_standin/include/VexaStandin.hpp"

#include "HostCalls.hpp"
#include "ModelerAPI.hpp"

#include <benchmark/benchmark.h>
#include <tbb/global_control.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include <sys/resource.h>

namespace {

using bench::benchHost;
using bench::kElements;

long minorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// A new link: the current synchroniser goes and the stand-in forgets everything.
void forgetLink() {
    renderlink::discardLinker();
    vexa_standin::reset();
}

// First passes of new links, each timed alone. `standinSettings` are set on the stand-in after each reset
// (which drops them). `warmUpPasses` passes run untimed first: the process's first pass also pays for
// touching its memory for the first time, which later links do not, and each new worker thread's heap
// grows over its first few passes (the pages it faults in then, a pass that only reuses them does not).
void runFirstPasses(benchmark::State& state, const char* standinSettings = nullptr, int warmUpPasses = 0) {
    benchHost();
    const auto newLink = [&] {
        forgetLink();
        return standinSettings == nullptr || vexa_standin::setConfigJson(standinSettings);
    };
    for (int pass = 0; pass < warmUpPasses; ++pass) {
        if (!newLink()) {
            state.SkipWithError("the stand-in refused its settings");
            return;
        }
        runSceneSync(kTransferFirst, APINULLGuid);
    }
    long faults = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!newLink()) {
            state.SkipWithError("the stand-in refused its settings");
            return;
        }
        const long before = minorFaults();
        state.ResumeTiming();
        benchmark::DoNotOptimize(runSceneSync(kTransferFirst, APINULLGuid));
        state.PauseTiming();
        faults += minorFaults() - before;
        state.ResumeTiming();
    }
    state.counters["faults/pass"] = benchmark::Counter(double(faults) / double(state.iterations()));
    state.counters["elements/s"] =
        benchmark::Counter(double(kElements) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_SceneSyncFull(benchmark::State& state) {
    runFirstPasses(state);
}
BENCHMARK(BM_SceneSyncFull)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_SceneSyncNoChange(benchmark::State& state) {
    benchHost();
    forgetLink();
    runSceneSync(kTransferFirst, APINULLGuid);
    for (auto _ : state) {
        benchmark::DoNotOptimize(runSceneSync(kTransferFull, APINULLGuid));
    }
}
BENCHMARK(BM_SceneSyncNoChange)->Unit(benchmark::kMillisecond)->UseRealTime();

// The model of the 3D window, through the host calls a pass makes; empty when the host gives none.
ModelerAPI::Model hostModel() {
    ModelerAPI::Model model;
    Modeler::SightPtr sight;
    if (Host::getCurrentSight(&sight) != NoError || sight == nullptr) {
        return model;
    }
    std::unique_ptr<Modeler::IAttributeReader> reader;
    Host::getAttributeReader(&reader);
    if (EXPGetModel(*sight, &model, reader.get()) != NoError) {
        return ModelerAPI::Model();
    }
    return model;
}

// What a pass that finds nothing changed cannot leave out, on the same model through the same host calls:
// it takes the model, and reads each element's GUID and generation id and looks the GUID up among the
// sent elements (a set of the synchroniser's kind, holding every element, as after the first pass). No
// renderer calls, no progress window, no per-pass buffers.
void BM_SceneSyncNoChangeFloor(benchmark::State& state) {
    benchHost();
    GuidSet sent;
    {
        const ModelerAPI::Model model = hostModel();
        ModelerAPI::Element element;
        for (std::int32_t i = 1; i <= model.GetElementCount(); ++i) {
            model.GetElement(i, &element);
            sent.insert(element.GetElemGuid());
        }
    }
    if (sent.size() != kElements) {
        state.SkipWithError("the host's model is not the generated one");
        return;
    }
    for (auto _ : state) {
        const ModelerAPI::Model model = hostModel();
        const std::int32_t count = model.GetElementCount();
        if (count != static_cast<std::int32_t>(kElements)) {
            state.SkipWithError("the host gave no model");
            return;
        }
        std::uint32_t newestGeneration = 0;
        std::size_t unchanged = 0;
        ModelerAPI::Element element;
        for (std::int32_t i = 1; i <= count; ++i) {
            model.GetElement(i, &element);
            if (element.IsInvalid()) {
                continue;
            }
            const std::uint32_t generation = element.GetGenId();
            newestGeneration = std::max(newestGeneration, generation);
            unchanged += sent.contains(element.GetElemGuid()) ? 1 : 0;
        }
        benchmark::DoNotOptimize(newestGeneration);
        benchmark::DoNotOptimize(unchanged);
    }
}
BENCHMARK(BM_SceneSyncNoChangeFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

// The simulated host copies its whole model for each edit and frees the copy it replaces. The C library
// keeps small freed blocks on quick lists that its next large allocation sorts out, whoever makes it: after
// a hundred edits that is a hundred thousand blocks, the edits' cost, which would otherwise fall on the
// first large allocation of the pass. A host whose edits change only what they edit leaves no such
// backlog, so it is cleared here, outside the timing. (glibc: this sorts the main thread's heap, where
// the edits ran, and at most some ten thousand blocks of its unsorted list per call.)
void settleFreedMemory() {
    void* large = std::malloc(256 * 1024);
    benchmark::DoNotOptimize(large);
    std::free(large);
}

void BM_SceneSyncMoved100(benchmark::State& state) {
    sim::Host& host = benchHost();
    forgetLink();
    runSceneSync(kTransferFirst, APINULLGuid);
    std::uint32_t round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (std::uint32_t i = 0; i < 100; ++i) {
            // Spread over the model, different elements each round.
            const std::uint32_t element = (round * 7919 + i * 997) % kElements + 1;
            host.moveElement(live_test::numberedGuid(element), {0.01, 0, 0});
        }
        ++round;
        settleFreedMemory();
        state.ResumeTiming();
        benchmark::DoNotOptimize(runSceneSync(kTransferFull, APINULLGuid));
    }
}
// A fixed number of rounds: each simulated edit copies the host's model (outside the timing), which
// for 100,000 elements costs far more than the pass that follows.
BENCHMARK(BM_SceneSyncMoved100)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// The first pass with state.range(0) worker threads. The /N form has the stand-in keep only the lists'
// materials and counts, the Stored/N form the geometry as well (whose copies, fresh memory each pass,
// spread less well over threads).
constexpr int kThreadWarmUpPasses = 4;

void runFirstPassesOnThreads(benchmark::State& state, bool keepTriangles) {
    const tbb::global_control threads(tbb::global_control::max_allowed_parallelism,
                                      static_cast<std::size_t>(state.range(0)));
    runFirstPasses(state, keepTriangles ? nullptr : R"({"keepTriangles": false})", kThreadWarmUpPasses);
    forgetLink();
}

void BM_SyncElementsThreads(benchmark::State& state) {
    runFirstPassesOnThreads(state, false);
}
BENCHMARK(BM_SyncElementsThreads)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(6);

void BM_SyncElementsThreadsStored(benchmark::State& state) {
    runFirstPassesOnThreads(state, true);
}
BENCHMARK(BM_SyncElementsThreadsStored)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

} // namespace
