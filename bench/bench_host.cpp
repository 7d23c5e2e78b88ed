#include "bench_host.hpp"

#include "addon/live_fixtures.hpp"
#include "sim/AddOnModule.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

extern "C" void GetExportedFuncAddrs(API_ExportedFuncs* funcs);
extern "C" void SetImportedFuncAddrs(const HostFunctionTable* table);

namespace bench {

namespace {

std::vector<std::string> resourceDocuments() {
    std::vector<std::filesystem::path> files;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(VEXA_SOURCE_DIR) / "resources")) {
        if (entry.path().extension() == ".json") {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    std::vector<std::string> documents;
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        documents.push_back(text.str());
    }
    return documents;
}

} // namespace

sim::Host& benchHost() {
    static const std::unique_ptr<sim::Host> host = [] {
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
        created->attach(sim::AddOnModule::linked("vexac (bench)", &GetExportedFuncAddrs,
                                                 &SetImportedFuncAddrs,
                                                 sim::mergeResourceDocuments(resourceDocuments())));
        created->openProject();
        return created;
    }();
    return *host;
}

} // namespace bench
