// The scene package on the scene-sync benchmarks' generated model (100,000 elements over 20 materials),
// with a 512 x 512 photo-like texture on every second material:
//   BM_PackageExport  the whole export as the Export command runs it (exportScenePackage); the counters
//                     are the timed sections it logs: materials, elements and "Zip vxa" (information
//                     file, the renderer's mesh save and the archive)
//   BM_PackageStages  the same steps one by one, each timed: materials, elements, the renderer's mesh
//                     save, the archive written with libzip, and `zip -6` of the same files in the same
//                     run; packaging throughput in MB/s of input for both
// The stand-in keeps no per-call journal and is reset between iterations (outside the timing).

#include "bench_host.hpp"
#include "renderer_standin/include/VexaStandin.hpp"
#include "texture_images.hpp"
#include "util/WorkFolder.hpp"
#include "vexac_Exporter/InfoFile.hpp"
#include "vexac_Exporter/PackageArchive.hpp"
#include "vexac_Exporter/ScenePackage.hpp"

#include "HostCalls.hpp"

#include <benchmark/benchmark.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// The generated model with textures on every second material, built once.
const ModelerAPI::Model& texturedModel() {
    static const std::unique_ptr<ModelerAPI::Model> model = [] {
        // The textures are set on a copy, so the host's own model stays as it is for the other
        // benchmarks in this process.
        auto data = std::make_shared<ModelerAPI::Data::Model>(*bench::benchHost().model());
        for (std::size_t i = 0; i < data->materials.size(); i += 2) {
            // Seed and file name both come from the index, so each texture has its own image and
            // name: wood0.jpg, wood2.jpg and so on.
            data->materials[i].texture = bench_textures::woodGrain(512, static_cast<std::uint32_t>(i + 1),
                                                                   "wood" + std::to_string(i) + ".jpg");
        }
        auto created = std::make_unique<ModelerAPI::Model>();
        created->Attach(std::move(data));
        return created;
    }();
    return *model;
}

// Can be called repeatedly: creating a folder that already exists does nothing.
std::filesystem::path benchFolder() {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "vexa_bench_package";
    std::filesystem::create_directories(folder);
    return folder;
}

double megabytes(std::uintmax_t bytes) {
    return double(bytes) / (1024.0 * 1024.0);
}

std::uintmax_t folderBytes(const std::filesystem::path& folder) {
    std::uintmax_t total = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        // Folders are met during the walk as well, but only regular files have a size that counts
        // here.
        if (entry.is_regular_file()) {
            total += entry.file_size();
        }
    }
    return total;
}

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Collects the timed sections ("{label} Time eplased: {seconds}") the export logs, summed per label.
class SectionSink : public spdlog::sinks::base_sink<std::mutex> {
public:
    // Takes the mutex that base_sink holds while it calls sink_it_, and returns a copy the caller
    // can read without the lock.
    std::map<std::string, double> totals() {
        std::lock_guard lock(mutex_);
        return seconds;
    }

protected:
    // Called with the sink's mutex already held, so it must not lock it again. The payload is the
    // bare message without the logger's pattern: "Zip vxa Time eplased: 1.5" adds 1.5 under "Zip
    // vxa", and messages without the marker are ignored.
    void sink_it_(const spdlog::details::log_msg& msg) override {
        const std::string text(msg.payload.begin(), msg.payload.end());
        // Must match the logged text letter for letter, spelling included; otherwise the section
        // counters stay at 0.
        const std::string marker = " Time eplased: ";
        if (const auto at = text.find(marker); at != std::string::npos) {
            seconds[text.substr(0, at)] += std::stod(text.substr(at + marker.size()));
        }
    }
    void flush_() override {}

private:
    std::map<std::string, double> seconds;
};

void BM_PackageExport(benchmark::State& state) {
    const ModelerAPI::Model& model = texturedModel();
    const std::filesystem::path target = benchFolder() / "generated.vxa";
    const auto sink = std::make_shared<SectionSink>();
    // The default logger is replaced for the length of the loop so that the export's messages
    // reach the sink. It is put back before the first return, so later benchmarks log as before.
    const auto previous = spdlog::default_logger();
    auto logger = std::make_shared<spdlog::logger>("VERova", sink);
    logger->set_level(spdlog::level::info);
    spdlog::set_default_logger(logger);
    bool completed = true;
    for (auto _ : state) {
        state.PauseTiming();
        vexa_standin::reset();
        state.ResumeTiming();
        WRL::MAExporter exporter(model);
        // After one failed export the && skips the remaining ones, but the loop still runs to its
        // end and the failure is reported after it.
        completed = completed && WRL::exportScenePackage(exporter, target) == WRL::PackageOutcome::Completed;
    }
    spdlog::set_default_logger(previous);
    if (!completed) {
        state.SkipWithError("the export did not complete");
        return;
    }
    const std::map<std::string, double> sections = sink->totals();
    const double n = double(state.iterations());
    // Turns the sum over all iterations into milliseconds per export: 4.5 seconds over 3
    // iterations gives 1500. A label that was never logged gives 0.
    const auto section = [&](const char* label) {
        const auto found = sections.find(label);
        return found == sections.end() ? 0.0 : found->second * 1000.0 / n;
    };
    state.counters["materials_ms"] = section("Export materials");
    state.counters["elements_ms"] = section("Export elements");
    state.counters["zip_vxa_ms"] = section("Zip vxa");
    // Each iteration writes to the same path, so this is the size of the last package.
    state.counters["package_MB"] = megabytes(std::filesystem::file_size(target));
}
// Wall time is used because the default, the main thread's CPU time, leaves out work on other
// threads and waiting for files.
BENCHMARK(BM_PackageExport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_PackageStages(benchmark::State& state) {
    const ModelerAPI::Model& model = texturedModel();
    const renderer::RendererLibrary& library = renderer::rendererLibrary();
    const std::filesystem::path out = benchFolder();
    std::map<std::string, double> total;
    double inputMB = 0;
    double packageMB = 0;
    double zip6MB = 0;
    for (auto _ : state) {
        state.PauseTiming();
        vexa_standin::reset();
        state.ResumeTiming();
        // Each iteration needs a fresh folder: the rename further down would fail onto a filled
        // "textures" folder left by an earlier one.
        const util::WorkFolder work("vexa-bench-");
        WRL::MAExporter exporter(model);
        exporter.packagePath = out / "stages.vxa";
        exporter.textureFolderPath = work.path() / "vexa_texture/";
        exporter.infoFilePath = work.path() / "info.json";
        exporter.meshFilePath = work.path() / "1.vexamesh";
        // The session has to exist and be started before materials and elements are exported into
        // it. It is ended and destroyed only after the mesh save, which still reads from it.
        exporter.session = library.CreateSession();
        library.VexaSetSceneSettings(exporter.session, 100.0f, 3, 0);
        library.ExportStart(exporter.session);
        openProgressWindow("Export VXA", 3, 0);

        // The same variable is restarted before each timed step, so work between two steps, such
        // as writing the information file, is in no stage's sum.
        auto start = Clock::now();
        exporter.exportMaterials();
        total["materials"] += secondsSince(start);
        start = Clock::now();
        exporter.exportElements();
        total["elements"] += secondsSince(start);
        start = Clock::now();
        // The temporary string lives until the end of this statement, which keeps the pointer
        // valid for the whole call.
        library.SaveToFile(exporter.session, exporter.meshFilePath.u16string().c_str());
        total["mesh save"] += secondsSince(start);
        WRL::writeInfoFile(exporter.infoFilePath);

        // The archive with libzip, entries as the package has them.
        start = Clock::now();
        {
            std::string error;
            auto archive = WRL::PackageArchive::create(exporter.packagePath, &error);
            if (!archive) {
                state.SkipWithError(error.c_str());
                return;
            }
            archive->addFolder("textures");
            // On disk the files still lie in "vexa_texture", so the entry name is put together
            // here.
            for (const auto& entry : std::filesystem::directory_iterator(exporter.textureFolderPath)) {
                archive->addFile("textures/" + entry.path().filename().string(), entry.path());
            }
            archive->addFile("info.json", exporter.infoFilePath);
            archive->addFile("1.vexamesh", exporter.meshFilePath);
            // Closing belongs inside the timed part, because libzip compresses and writes added
            // files when the archive is closed.
            archive->close();
        }
        total["zip"] += secondsSince(start);
        closeProgressWindow();
        library.ExportEnd(exporter.session);
        library.DestroySession(exporter.session);

        // The same files with Info-ZIP at level 6, from the work folder so the names match.
        std::filesystem::rename(exporter.textureFolderPath, work.path() / "textures");
        const std::filesystem::path zip6 = out / "stages-zip6.zip";
        // zip updates an archive that already exists, so the one from the previous iteration must
        // go first for a full write to be measured. A missing file is no error here.
        std::filesystem::remove(zip6);
        start = Clock::now();
        // The && keeps zip from running in the wrong folder when cd fails, and the non-zero status
        // then ends the benchmark below. The time includes starting the shell and the zip process.
        const std::string command = "cd '" + work.path().string() + "' && zip -6 -q -r '" + zip6.string() +
                                    "' textures info.json 1.vexamesh";
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("zip -6 failed (Debian package zip)");
            return;
        }
        total["zip -6"] += secondsSince(start);

        // Both archives lie outside the work folder, so this counts their input only. The three
        // sizes are overwritten each time and describe the last iteration.
        inputMB = megabytes(folderBytes(work.path()));
        packageMB = megabytes(std::filesystem::file_size(exporter.packagePath));
        zip6MB = megabytes(std::filesystem::file_size(zip6));
    }
    const double n = double(state.iterations());
    state.counters["materials_ms"] = total["materials"] * 1000 / n;
    state.counters["elements_ms"] = total["elements"] * 1000 / n;
    state.counters["mesh_save_ms"] = total["mesh save"] * 1000 / n;
    state.counters["zip_ms"] = total["zip"] * 1000 / n;
    state.counters["zip6_ms"] = total["zip -6"] * 1000 / n;
    state.counters["input_MB"] = inputMB;
    state.counters["package_MB"] = packageMB;
    state.counters["zip6_MB"] = zip6MB;
    // Input size over mean seconds: 300 MB with 4 seconds summed over 2 iterations gives 300 / (4
    // / 2) = 150 MB/s.
    state.counters["zip_MB/s"] = inputMB / (total["zip"] / n);
    state.counters["zip6_MB/s"] = inputMB / (total["zip -6"] / n);
}
// The benchmark's own time covers all stages together, zip -6 included; the single steps are in
// the counters. zip runs in a child process, which the main thread's CPU time would not show.
BENCHMARK(BM_PackageStages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace
