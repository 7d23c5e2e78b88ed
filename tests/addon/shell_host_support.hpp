#pragma once
// Runs the add-on inside the simulated host, linked into the test process: its two protocol functions
// and the resources of resources/*.json, as the module carries them. Free of the test framework, so the
// benchmarks use it too.

#include "sim/AddOnModule.hpp"
#include "sim/Host.hpp"
#include "support/files.hpp"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

extern "C" void GetExportedFuncAddrs(API_ExportedFuncs* funcs);
extern "C" void SetImportedFuncAddrs(const HostFunctionTable* table);

namespace shelltest {

// Every resource document of the module, in file-name order.
inline std::vector<std::string> resourceDocuments() {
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
        documents.push_back(test_support::readFile(file));
    }
    return documents;
}

inline sim::AddOnModule linkedAddOn() {
    RS::ModuleResources resources = sim::mergeResourceDocuments(resourceDocuments());
    return sim::AddOnModule::linked("vexac (linked)", &GetExportedFuncAddrs, &SetImportedFuncAddrs,
                                    std::move(resources));
}

inline sim::Scene savedProjectIn3DWindow() {
    sim::Scene scene;
    scene.project.untitled = false;
    scene.project.filePath = "/projects/Tower.pln";
    scene.window = APIWind_3DModelID;
    return scene;
}

} // namespace shelltest
