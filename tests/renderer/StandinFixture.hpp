#pragma once
// Shared set-up of the renderer tests: a temporary folder, a stand-in configuration file named by
// VEXA_STANDIN_CONFIG, a clean stand-in, and the journal and session state read back as JSON. Calls go
// through the add-on's renderer table, as the add-on makes them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "VexaStandin.hpp"
#include "renderer/RendererLibrary.hpp"
#include "support/TempFolder.hpp"
#include "support/files.hpp"

namespace renderer_test {

class StandinTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::unsetenv("VEXA_STANDIN_CONFIG");
        vexa_standin::reset();
    }
    void TearDown() override {
        ::unsetenv("VEXA_STANDIN_CONFIG");
        vexa_standin::reset();
    }

    // Writes the configuration file and points the stand-in at it.
    void configure(const nlohmann::json& config) {
        test_support::writeFile(configFile, config.dump(2));
        ::setenv("VEXA_STANDIN_CONFIG", configFile.c_str(), 1);
    }

    static const renderer::RendererLibrary& lib() { return renderer::rendererLibrary(); }
    static nlohmann::json journal() { return nlohmann::json::parse(vexa_standin::journalJson()); }
    static nlohmann::json session(renderer::Session handle) {
        return nlohmann::json::parse(vexa_standin::sessionJson(handle));
    }
    // The journal's records of one entry point, in order.
    static std::vector<nlohmann::json> calls(const std::string& name) {
        std::vector<nlohmann::json> found;
        for (const auto& record : journal()) {
            if (record.at("call") == name) {
                found.push_back(record);
            }
        }
        return found;
    }

    test_support::TempFolder temp{"renderer"};
    const std::filesystem::path folder = temp.path();
    const std::filesystem::path configFile = folder / "standin.json";
};

inline constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Corner arrays for `count` triangles whose corners all lie at (x, y, z) + a small per-corner step.
struct Triangles {
    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<float> uvs;
    std::int32_t count = 0;

    Triangles(std::int32_t triangleCount, float x, float y, float z) : count(triangleCount) {
        for (std::int32_t corner = 0; corner < triangleCount * 3; ++corner) {
            const float step = static_cast<float>(corner % 3);
            positions.insert(positions.end(), {x + step, y, z + step});
            normals.insert(normals.end(), {0.0f, 0.0f, 1.0f});
            uvs.insert(uvs.end(), {step, -step});
        }
    }
};

} // namespace renderer_test
