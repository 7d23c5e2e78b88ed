// The live link's material step inside the simulated host: which material documents a pass sends when
// names repeat and when a texture file cannot be written.

#include "live_link_support.hpp"
#include "logging_support.hpp"
#include "material_fixtures.hpp"
#include "support/files.hpp"

#include "util/logging.hpp"
#include "util/setting_mgr.hpp"

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using live_test::LiveLinkTest;
using live_test::pass;
using live_test::passCount;

// The AddMaterial calls of a pass named `name`, as their documents.
std::vector<std::string> documentsNamed(const std::vector<nlohmann::json>& calls, const std::string& name) {
    std::vector<std::string> documents;
    for (const nlohmann::json& record : mesh_test::callsNamed(calls, "AddMaterial")) {
        if (record["name"] == name) {
            documents.push_back(record["xml"]);
        }
    }
    return documents;
}

TEST_F(LiveLinkTest, TwoMaterialsOfOneNameAreBothSentOnEveryPass) {
    ModelerAPI::Data::Model model = live_test::generatedModel(3, 3);
    model.materials[0].name = GS::UniString("Dup");
    model.materials[0].surfaceColor = {1, 0, 0};
    model.materials[1].name = GS::UniString("Dup");
    model.materials[1].surfaceColor = {0, 1, 0};
    model.materials[2].name = GS::UniString("Other");
    startHost(std::move(model));
    host->runMenuCommand("Start Vexa Render");
    host->runMenuCommand("Live Sync"); // manual mode
    host->runMenuCommand("Sync Once");
    host->runMenuCommand("Sync Once");

    const std::vector<nlohmann::json> records = journal();
    ASSERT_EQ(passCount(records), 3u);
    const std::vector<std::string> first = documentsNamed(pass(records, 1), "Dup");
    ASSERT_EQ(first.size(), 2u);
    EXPECT_NE(first[0], first[1]);
    for (const std::size_t number : {2u, 3u}) {
        SCOPED_TRACE(number);
        // Each overwrites the other's hash, so both count as changed, in the model's order.
        EXPECT_EQ(documentsNamed(pass(records, number), "Dup"), first);
        EXPECT_TRUE(documentsNamed(pass(records, number), "Other").empty());
    }
}

// The obstacle at the texture file's path: a folder, empty or holding the user's files.
class LiveTextureTest : public LiveLinkTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        LiveLinkTest::SetUp();
        configure({{"logFolder", logs.string()}});
    }

    std::vector<shelltest::LogLine> logRecords() const {
        spdlog::default_logger()->flush();
        return shelltest::parseLog(test_support::readFile(logs / util::kLogFileName));
    }

    std::filesystem::path logs = home.path() / "logs";
};

TEST_P(LiveTextureTest, ATextureFileThatCannotBeWrittenIsTriedAgainNextPass) {
    ModelerAPI::Data::Model model = live_test::generatedModel(2, 2);
    model.materials[0].name = GS::UniString("Wood");
    model.materials[0].texture = mesh_test::makeTexture("wood.jpg", 4, 4, mesh_test::patternPixels(4, 4));
    startHost(std::move(model));

    // A folder of the file's name is in the way.
    const std::filesystem::path textures(SettingMgr::getTextureFolder());
    const std::filesystem::path obstacle = textures / "wood.png";
    std::filesystem::create_directories(GetParam() ? obstacle / "inside" : obstacle);

    host->runMenuCommand("Start Vexa Render");
    std::vector<std::string> sent = documentsNamed(pass(journal(), 1), "Wood");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].find("DiffuseTexture"), std::string::npos);
    bool warned = false;
    for (const shelltest::LogLine& line : logRecords()) {
        warned = warned || (line.level == 'W' && line.message.find("wood.png") != std::string::npos);
    }
    EXPECT_TRUE(warned) << "no warning names the texture file";
    EXPECT_TRUE(std::filesystem::is_directory(obstacle));

    // Once the obstacle is gone, the next pass sends the material again, with its texture.
    std::filesystem::remove_all(obstacle);
    host->runMenuCommand("Live Sync");
    host->runMenuCommand("Sync Once");
    sent = documentsNamed(pass(journal(), 2), "Wood");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].find("DiffuseTexture"), std::string::npos);
    EXPECT_TRUE(mesh_test::readPng(obstacle).ok);

    // Sent whole, it is not sent again.
    host->runMenuCommand("Sync Once");
    EXPECT_TRUE(documentsNamed(pass(journal(), 3), "Wood").empty());
}

INSTANTIATE_TEST_SUITE_P(Obstacle, LiveTextureTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "FolderWithContent" : "EmptyFolder";
                         });

} // namespace
