#include "bench_host.hpp"

#include "addon/live_fixtures.hpp"
#include "addon/shell_host_support.hpp"
#include "sim/AddOnModule.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace bench {

namespace {

// Made on first use, closed by closeBenchHost() before the program ends: the host's last calls into the
// renderer stand-in must come while the main thread's thread-local storage still exists.
std::unique_ptr<sim::Host>& heldHost() {
    static std::unique_ptr<sim::Host> host;
    return host;
}

} // namespace

sim::Host& benchHost() {
    std::unique_ptr<sim::Host>& host = heldHost();
    if (host) {
        return *host;
    }
    host = [] {
        const std::filesystem::path home = std::filesystem::temp_directory_path() / "vexa_bench_home";
        std::filesystem::create_directories(home);
        ::setenv("XDG_CONFIG_HOME", home.c_str(), 1);
        ::setenv("XDG_STATE_HOME", home.c_str(), 1);
        // The stand-in keeps the scene but no per-call journal: the figures are the add-on's, not the
        // journal's.
        const std::filesystem::path config = home / "standin.json";
        std::ofstream(config) << R"({"journalCalls": false})";
        ::setenv("VEXA_STANDIN_CONFIG", config.c_str(), 1);
        sim::Scene scene;
        scene.project.untitled = false;
        scene.project.filePath = "/projects/Generated.pln";
        scene.window = APIWind_3DModelID;
        scene.model = live_test::generatedModel(kElements, kMaterials);
        auto created = std::make_unique<sim::Host>(std::move(scene));
        created->attach(
            sim::AddOnModule::linked("vexac (bench)", &GetExportedFuncAddrs, &SetImportedFuncAddrs,
                                     sim::mergeResourceDocuments(shelltest::resourceDocuments())));
        created->openProject();
        return created;
    }();
    return *host;
}

void closeBenchHost() {
    heldHost().reset();
}

} // namespace bench
