// The view the preview places: camera poses, scenes and lights turned into the frame of the scene file
// (the nodes arrive as (y, -x, z) of the host's point, and the file's root stands the up axis upright).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PreviewView.hpp"
#include "addon/comma_locale.hpp"

namespace {

using standin::Vec3;

// Compares with an absolute tolerance of 1e-5, because converting centimetres and turning axes in
// floats need not give exact values. EXPECT goes on after a failure, so each wrong component is
// reported.
void expectNear(const Vec3& actual, const Vec3& expected) {
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(actual[i], expected[i], 1e-5) << "component " << i;
    }
}

// The axis is the one setting the tests vary: 1 is x up, 2 is y up and 3 is z up.
std::optional<standin::SceneSettings> upAxis(std::int32_t axis) {
    return standin::SceneSettings{1.0f, axis, 0};
}

TEST(PreviewViewTest, CameraPoseLandsWhereTheNodesOfTheSamePointsLand) {
    // Host eye (1, 2, 3) m, target (4, 6, 3) m: the pose in centimetres with x mirrored.
    const std::array<float, 9> pose{-100, 200, 300, -300, 400, 0, 0, 0, 1};
    struct Case {
        const char* name;
        std::optional<standin::SceneSettings> settings;
        Vec3 eye, target;
    };
    // The pose's second triple is the offset from eye to target, not the target: (-300, 400, 0) is
    // (3, 4, 0) m once x is mirrored back, and added to (1, 2, 3) it gives (4, 6, 3). The eye
    // becomes the node point (2, -1, 3). With z up, (x, y, z) then turns into (x, z, -y), so (2,
    // 3, 1); with x up into (-y, x, z), so (1, 2, 3). Missing settings are expected to act like y
    // up, which leaves the node point as it is.
    const Case cases[] = {
        {"z up (the add-on's scenes)", upAxis(3), {2, 3, 1}, {6, 3, 4}},
        {"y up", upAxis(2), {2, -1, 3}, {6, -4, 3}},
        {"x up", upAxis(1), {1, 2, 3}, {4, 6, 3}},
        {"no scene settings", std::nullopt, {2, -1, 3}, {6, -4, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const standin::ViewPoint view = standin::viewPointOf(pose, 50.0, c.settings);
        expectNear(view.eye, c.eye);
        expectNear(view.target, c.target);
        EXPECT_EQ(view.fovDegrees, 50.0);
        // The same host points sent as node positions end up in the same place.
        expectNear(standin::sceneFramePoint({1, 2, 3}, c.settings), c.eye);
    }
}

// Up (0, 0, 1), direction (0, 1, 0), at (1, 2, 3) m; the second one points down.
constexpr const char* kTwoLights = R"(<Root>
    <LightSource>
        <LightID>A-SpotLight1</LightID>
        <type>1</type>
        <LightName>Spot_lamp_1</LightName>
        <Transform>1.00,0.00,0.00,0.00,0.00,0.00,1.00,0.00,0.00,-1.00,0.00,0.00,-100.00,200.00,300.00,1.00</Transform>
    </LightSource>
    <LightSource>
        <LightID>B-PointLight1</LightID>
        <type>0</type>
        <LightName>Point_lamp_1</LightName>
        <Transform>1.00,0.00,0.00,0.00,0.00,0.00,1.00,0.00,0.00,0.00,1.00,0.00,0.00,0.00,250.00,1.00</Transform>
    </LightSource>
    <LightGroup><GroupID>rootGroup</GroupID></LightGroup>
</Root>)";

void expectTwoLights(const std::vector<standin::LightView>& lights) {
    ASSERT_EQ(lights.size(), 2u);
    EXPECT_EQ(lights[0].id, "A-SpotLight1");
    EXPECT_EQ(lights[0].name, "Spot_lamp_1");
    EXPECT_EQ(lights[0].kind, "spot");
    expectNear(lights[0].position, {2, 3, 1});
    expectNear(lights[0].direction, {1, 0, 0}); // host +y
    EXPECT_EQ(lights[1].kind, "point");
    expectNear(lights[1].position, {0, 2.5, 0});
    expectNear(lights[1].direction, {0, -1, 0}); // host -z: down
}

TEST(PreviewViewTest, LightsOfTheLightDocument) {
    expectTwoLights(standin::lightsOf(kTwoLights, upAxis(3)));
}

// A host started on a German desktop may run with a locale whose decimal separator is a comma; the
// transforms still say "1.00".
TEST(PreviewViewTest, LightTransformsAreReadAsWrittenUnderADecimalCommaLocale) {
    const shelltest::ScopedCommaLocale locale;
    if (!locale.isActive()) {
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    }
    expectTwoLights(standin::lightsOf(kTwoLights, upAxis(3)));
}

TEST(PreviewViewTest, UnreadableLightDocumentsAreReportedNotShown) {
    struct Case {
        const char* name;
        const char* xml;
    };
    const Case cases[] = {
        {"not XML", "<Root><LightSource>"},
        {"short transform", "<Root><LightSource><Transform>1,2,3</Transform></LightSource></Root>"},
        {"no transform", "<Root><LightSource><LightName>x</LightName></LightSource></Root>"},
        {"not a number", "<Root><LightSource><Transform>1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,x</Transform>"
                         "</LightSource></Root>"},
    };
    // Called directly, lightsOf throws. Through previewViewOf the same text must not throw but
    // give an empty light list and a message in lightsError.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_ANY_THROW(standin::lightsOf(c.xml, upAxis(3)));
        standin::SessionState session;
        session.lights = standin::LightDocument{"p.pln", c.xml};
        const standin::PreviewView view = standin::previewViewOf(session);
        EXPECT_TRUE(view.lights.empty());
        EXPECT_FALSE(view.lightsError.empty());
    }
    // A document without lights is valid: it gives an empty list, not an error.
    EXPECT_TRUE(standin::lightsOf("<Root/>", upAxis(3)).empty());
}

TEST(PreviewViewTest, TheLastCameraPoseIsTheViewAndScenesKeepTheirDegrees) {
    standin::SessionState session;
    session.sceneSettings = upAxis(3);
    session.cameraHistory.push_back({{0, 0, 0, 0, 100, 0, 0, 0, 1}, 0.5f});
    session.cameraHistory.push_back({{-100, 200, 300, -300, 400, 0, 0, 0, 1}, 1.0f});
    session.scenes.push_back({"id-1", "Entrance", {-100, 200, 300, -300, 400, 0, 0, 0, 1}, 45.0f, true});
    const standin::PreviewView view = standin::previewViewOf(session);
    ASSERT_TRUE(view.camera);
    // Both poses in the history count, though the view shows the last. The first has its eye at
    // the origin, so picking it by mistake would fail the eye check below.
    EXPECT_EQ(view.camerasReceived, 2);
    expectNear(view.camera->eye, {2, 3, 1});
    EXPECT_NEAR(view.camera->fovDegrees, 57.29578, 1e-4); // the live camera's radians
    ASSERT_EQ(view.scenes.size(), 1u);
    EXPECT_EQ(view.scenes[0].name, "Entrance");
    EXPECT_EQ(view.scenes[0].view.fovDegrees, 45.0); // a scene's degrees
    expectNear(view.scenes[0].view.target, {6, 3, 4});
}

} // namespace
