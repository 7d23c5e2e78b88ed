// The stand-in's preview end to end in the process: switched on by its configuration, it serves the
// scene of every completed pass and the view the add-on's camera, scene and light calls describe.
// Calls go through the add-on's renderer table, as the add-on makes them.

#include <gtest/gtest.h>

#include <string>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "renderer/StandinFixture.hpp"

namespace {

using renderer_test::StandinTest;
using renderer_test::Triangles;

class StandinPreviewTest : public StandinTest {
protected:
    // The running preview's address, switched on through the configuration file.
    static std::string address() {
        const auto preview = nlohmann::json::parse(vexa_standin::previewJson());
        return preview["address"].is_string() ? preview["address"].get<std::string>() : std::string();
    }
    static nlohmann::json status(const std::string& address) {
        httplib::Client client(address.substr(0, address.size() - 1)); // without the closing "/"
        client.set_read_timeout(10);
        const auto response = client.Get("/status.json");
        return response && response->status == 200 ? nlohmann::json::parse(response->body) : nlohmann::json();
    }
    // One pass: a material, one node per name, then VexaSendProcessed and DisConnect.
    static void pass(renderer::Session s, std::initializer_list<const char16_t*> nodes,
                     const char16_t* deleted = nullptr) {
        ASSERT_EQ(lib().VexaProcessedSyncConnect(s), 0);
        lib().AddMaterial(s, u"Brick",
                          u"<Material><Name>Brick</Name><DiffuseColor>#B03020</DiffuseColor></Material>");
        const Triangles triangles(2, 0.0f, 0.0f, 0.0f);
        for (const char16_t* node : nodes) {
            lib().MaxBeginNode(s, node, renderer_test::kIdentity, true);
            lib().MaxAddTriangles(s, u"Brick", triangles.count, triangles.positions.data(), nullptr, nullptr,
                                  0);
            lib().VexaEndNode(s);
        }
        if (deleted != nullptr) {
            lib().MaxDeleteNode(s, deleted);
        }
        lib().VexaSendProcessed(s);
        lib().DisConnect(s);
    }
};

TEST_F(StandinPreviewTest, ServesEveryCompletedPassAndTheViewOnceSwitchedOn) {
    const renderer::Session s = lib().CreateSession();
    lib().VexaSetSceneSettings(s, 1.0f, 3, 0);
    pass(s, {u"wall", u"roof"});

    configure({{"preview", true}});
    std::int32_t scratch = 0;
    lib().GetVexaRenderStatus(&scratch); // any call takes the new configuration
    const std::string at = address();
    ASSERT_EQ(at.rfind("http://127.0.0.1:", 0), 0u) << vexa_standin::previewJson();

    // A pass completed before the preview started is shown at once.
    auto shown = status(at);
    EXPECT_EQ(shown["session"], s);
    EXPECT_EQ(shown["nodes"], 2);
    const auto first = shown["scene"].get<std::uint64_t>();

    // The next pass replaces it, with what the renderer holds after it (a node deleted, one added).
    pass(s, {u"door"}, u"roof");
    shown = status(at);
    EXPECT_EQ(shown["scene"], first + 1);
    EXPECT_EQ(shown["nodes"], 2);
    EXPECT_EQ(shown["passes"], 2);

    // A pass that is still running is not shown.
    ASSERT_EQ(lib().VexaProcessedSyncConnect(s), 0);
    lib().MaxBeginNode(s, u"half", renderer_test::kIdentity, true);
    lib().VexaEndNode(s);
    EXPECT_EQ(status(at)["nodes"], 2);
    lib().VexaSendProcessed(s);
    lib().DisConnect(s);
    EXPECT_EQ(status(at)["nodes"], 3);

    // Camera, scenes and lights reach the view without a pass.
    const float pose[9] = {-100, 200, 300, -300, 400, 0, 0, 0, 1};
    lib().SendCameraTransformFov(s, pose, 1.0f);
    lib().AddScene(s, u"cam-1", u"Entrance", pose, 45.0f);
    lib().SendScenes(s, u"/p/House.pln");
    lib().SendLightsDataXml(s, u"/p/House.pln",
                            u"<Root><LightSource><LightID>L1</LightID><type>0</type><LightName>Point_lamp_1"
                            u"</LightName><Transform>1,0,0,0,0,0,1,0,0,0,1,0,0,0,250,1</Transform>"
                            u"</LightSource></Root>");
    const auto view = status(at)["view"];
    ASSERT_TRUE(view.is_object());
    EXPECT_EQ(view["camerasReceived"], 1);
    EXPECT_EQ(view["camera"]["eye"], nlohmann::json::array({2.0, 3.0, 1.0}));
    EXPECT_EQ(view["scenes"][0]["name"], "Entrance");
    EXPECT_EQ(view["lights"][0]["name"], "Point_lamp_1");

    // A reset forgets the scene; the page then waits for the next pass.
    vexa_standin::reset();
    EXPECT_EQ(status(at)["scene"], 0);
}

TEST_F(StandinPreviewTest, TheConfigurationKeyTakesTrueOrFalseOnly) {
    EXPECT_FALSE(vexa_standin::setConfigJson(R"({"preview": "yes"})"));
    EXPECT_TRUE(vexa_standin::setConfigJson(R"({"preview": true})"));
    const auto state = nlohmann::json::parse(vexa_standin::stateJson());
    EXPECT_EQ(state["config"]["preview"], true);
    EXPECT_FALSE(address().empty());
}

} // namespace
