// The view, the cameras and the lights: camera poses, the tolerance of view following, light kinds, the
// light transform, area light sizes and the light document byte for byte; then the three commands
// without a renderer session.

#include "DirectLinker/CameraPose.hpp"
#include "DirectLinker/LightDocument.hpp"
#include "DirectLinker/LightExport.hpp"
#include "DirectLinker/ViewFollowing.hpp"
#include "comma_locale.hpp"
#include "live_link_support.hpp"
#include "mesh_journal.hpp"
#include "renderer/RendererLibrary.hpp"
#include "vexac/CommandState.hpp"
#include "vexac/Commands.hpp"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <bit>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace {

namespace Data = ModelerAPI::Data;
using renderlink::CameraPose;

// ---------------------------------------------------------------- camera poses

struct PoseCase {
    const char* what;
    ModelerAPI::Vertex eye, target;
    double roll;
    // Three triples: the eye, the target minus the eye, and a last one of 0, 0 and the cosine of
    // the roll. Lengths go from metres to centimetres and x changes sign: eye x 1 and target x 4
    // give -100 and -300.
    CameraPose expected;
};

TEST(CameraPoseTest, TheHostsCameraInTheRenderersFrame) {
    // Computed in double and narrowed once, which gives the expected last value of the row rolled
    // by 30 degrees.
    const float cos30 = static_cast<float>(std::cos(std::numbers::pi / 6));
    const PoseCase cases[] = {
        {"eye (1, 2, 3), target (4, 6, 3)", {1, 2, 3}, {4, 6, 3}, 0, {-100, 200, 300, -300, 400, 0, 0, 0, 1}},
        {"rolled by 30 degrees",
         {0, 0, 1.6},
         {0, 5, 1.6},
         std::numbers::pi / 6,
         {0, 0, 160, 0, 500, 0, 0, 0, cos30}},
        {"looking down -x",
         {2, -1, 0.5},
         {-3, -1, 0},
         std::numbers::pi,
         {-200, -100, 50, 500, 0, -50, 0, 0, -1}},
        // Coordinates are rounded to single precision before the products and the differences.
        {"single precision",
         {0.1, 0.2, 0.3},
         {0.4, 0.5, 0.6},
         0,
         {-(0.1f * 100.0f), 0.2f * 100.0f, 0.3f * 100.0f, 0.1f * 100.0f - 0.4f * 100.0f,
          0.5f * 100.0f - 0.2f * 100.0f, 0.6f * 100.0f - 0.3f * 100.0f, 0, 0, 1}},
    };
    for (const PoseCase& c : cases) {
        const CameraPose live = renderlink::cameraPose(Modeler::Camera(c.eye, c.target, c.roll, 1.0));
        // The same camera in the form used for scenes. Value-initialised, so the members not set
        // below are zero.
        API_CameraType element{};
        element.eyeX = c.eye.x;
        element.eyeY = c.eye.y;
        element.eyeZ = c.eye.z;
        element.targetX = c.target.x;
        element.targetY = c.target.y;
        element.targetZ = c.target.z;
        element.rollAngle = c.roll;
        const CameraPose scene = renderlink::cameraPose(element);
        for (std::size_t i = 0; i < 9; ++i) {
            // The live pose may differ from the expected one by a few units in the last place,
            // while the scene's pose must equal the live one exactly. The two overloads therefore
            // have to do the same arithmetic in the same order.
            EXPECT_FLOAT_EQ(live[i], c.expected[i]) << c.what << ", index " << i;
            EXPECT_EQ(scene[i], live[i]) << c.what << ", index " << i;
        }
    }
}

TEST(CameraPoseTest, FieldsOfViewAreRadiansLiveAndDegreesForScenes) {
    // Compared by its bits, because neighbouring floats look alike when printed. The float nearest
    // to pi ends in 0fdb, one step higher.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(renderlink::kScenePi), 0x40490fdau);
    // Live values stay in radians and are only narrowed to float; the number is 60 degrees in
    // radians.
    EXPECT_EQ(renderlink::liveFieldOfView(Modeler::Camera({}, {0, 1, 0}, 0, 1.0471975511965976)),
              1.0471975511965976f);
    // The constant is a little below pi, so a quarter turn is a little above 90 degrees.
    const float right = renderlink::sceneFieldOfView(std::numbers::pi / 2);
    // Pi divided by the constant exceeds 1 by about 5e-8, which makes about 4e-6 on 90 degrees. A
    // more exact pi would fail this strict comparison, while the next line limits the excess.
    EXPECT_GT(right, 90.0f);
    EXPECT_NEAR(right, 90.0f, 1e-4f);
    EXPECT_NEAR(renderlink::sceneFieldOfView(60 * std::numbers::pi / 180), 60.0f, 1e-4f);
    EXPECT_EQ(renderlink::sceneFieldOfView(0), 0.0f);
}

// ---------------------------------------------------------------- the tolerance of view following

class ViewFollowingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Reset before the session is created, so that the session belongs to the fresh state and
        // its camera history starts empty.
        mesh_test::resetRendererStandin();
        session = renderer::rendererLibrary().CreateSession();
        // Set before a test attaches, since attaching sends the camera the view has at that
        // moment.
        sight->SetCamera(Modeler::Camera({1, 2, 3}, {4, 6, 3}, 0, 1.0));
    }
    // The attachment lives outside the fixture, so it would outlast the test. Some tests have
    // detached already or never attached, so this call has to be harmless then too.
    void TearDown() override { renderlink::detachViewFollowing(); }

    std::size_t posesSent() const {
        // Counts the poses since the session was created, not since the last call, so the tests
        // compare running totals.
        return nlohmann::json::parse(vexa_standin::sessionJson(session))["cameraHistory"].size();
    }
    // Moves the eye along x, in metres, and keeps target, roll and field of view. The step starts
    // from the view's present camera, so small steps add up even if none of them was sent.
    void moveEyeBy(double dx) {
        const Modeler::Camera now = sight->GetCamera();
        ModelerAPI::Vertex eye = now.GetViewPoint();
        eye.x += dx;
        sight->SetCamera(
            Modeler::Camera(eye, now.GetTargetPoint(), now.GetRollAngle(), now.GetFieldOfView()));
    }

    renderer::Session session = 0;
    Modeler::SightPtr sight = std::make_shared<Modeler::Sight>();
};

TEST_F(ViewFollowingTest, MovesWithinTheToleranceAreNotSentUntilTheyAddUp) {
    ASSERT_TRUE(renderlink::attachViewFollowing(sight, session));
    EXPECT_EQ(posesSent(), 1u); // the camera at attachment
    const nlohmann::json first =
        nlohmann::json::parse(vexa_standin::sessionJson(session))["cameraHistory"][0];
    // The same camera as in the first pose row, hence the same nine numbers. JSON numbers compare
    // by value, so integers here match floats in the history.
    EXPECT_EQ(first["pose"], nlohmann::json({-100, 200, 300, -300, 400, 0, 0, 0, 1}));
    EXPECT_FLOAT_EQ(first["fov"].get<float>(), 1.0f);

    moveEyeBy(6e-6);
    EXPECT_EQ(posesSent(), 1u);
    // The distance is measured from the camera last sent, not from the last one seen; otherwise a
    // slow drift would never reach the renderer. 6e-6 and 9e-6 stay unsent and 1.2e-5 is sent, so
    // the limit lies between the last two.
    moveEyeBy(6e-6); // 1.2e-5 from the camera last sent
    EXPECT_EQ(posesSent(), 2u);
    moveEyeBy(9e-6); // within the tolerance of the camera last sent
    EXPECT_EQ(posesSent(), 2u);
    moveEyeBy(0.5);
    EXPECT_EQ(posesSent(), 3u);
}

TEST_F(ViewFollowingTest, TheObserverIsAttachedOnceAndDetachedWhole) {
    ASSERT_TRUE(renderlink::attachViewFollowing(sight, session));
    // Attaching again to the same view sends its camera once more, which makes two poses, but must
    // not register a second observer. With two, the move below would be sent twice.
    ASSERT_TRUE(renderlink::attachViewFollowing(sight, session)); // the window came back: camera sent again
    EXPECT_EQ(sight->ObserverCount(), 1u);
    EXPECT_EQ(posesSent(), 2u);
    moveEyeBy(1);
    EXPECT_EQ(posesSent(), 3u); // once, not twice

    // Another view: the observer moves over.
    const auto other = std::make_shared<Modeler::Sight>();
    ASSERT_TRUE(renderlink::attachViewFollowing(other, session));
    // The old view has to lose its observer; otherwise two views would steer the one renderer
    // camera.
    EXPECT_EQ(sight->ObserverCount(), 0u);
    EXPECT_EQ(other->ObserverCount(), 1u);

    renderlink::detachViewFollowing();
    EXPECT_EQ(other->ObserverCount(), 0u);
    EXPECT_FALSE(renderlink::isViewFollowingAttached());
    // Read after the detach, because attaching and moving raise the total and only the last move
    // is in question.
    const std::size_t before = posesSent();
    moveEyeBy(1);
    EXPECT_EQ(posesSent(), before);
}

TEST_F(ViewFollowingTest, WithoutASessionNothingIsAttached) {
    // Session 0 means no session. The call reports failure and leaves the view without an
    // observer, so there is nothing to undo.
    EXPECT_FALSE(renderlink::attachViewFollowing(sight, 0));
    EXPECT_EQ(sight->ObserverCount(), 0u);
    EXPECT_FALSE(renderlink::isViewFollowingAttached());
}

TEST_F(ViewFollowingTest, AViewThatGoesTakesTheAttachmentWithIt) {
    auto transient = std::make_shared<Modeler::Sight>();
    ASSERT_TRUE(renderlink::attachViewFollowing(transient, session));
    // Drops the one reference the test holds. That the attachment is gone afterwards shows that
    // view following does not keep the view alive by itself.
    transient.reset();
    EXPECT_FALSE(renderlink::isViewFollowingAttached());
    renderlink::detachViewFollowing(); // nothing to detach from
}

// ---------------------------------------------------------------- light models

Data::Parameter text(const char* value) {
    Data::Parameter parameter;
    // The type tag matters as much as the value: for an area light, a string at position 18 makes
    // it an IES light, while a real number there is a size.
    parameter.type = Data::Parameter::Type::String;
    parameter.stringValue = GS::UniString(value);
    return parameter;
}

Data::Parameter real(double value) {
    Data::Parameter parameter;
    parameter.type = Data::Parameter::Type::Real;
    parameter.realValue = value;
    return parameter;
}

// Parameters at 1-based positions; the list ends at the highest position given.
std::vector<Data::Parameter> parameters(std::initializer_list<std::pair<int, Data::Parameter>> entries) {
    std::vector<Data::Parameter> list;
    for (const auto& [position, parameter] : entries) {
        // The list only grows, so the entries may come in any order. Positions 1 and 18 give 18
        // parameters, with 2 to 17 left at their defaults.
        if (list.size() < static_cast<std::size_t>(position)) {
            list.resize(static_cast<std::size_t>(position));
        }
        // Turns the 1-based position into an index, so positions have to start at 1. A position
        // given twice keeps the later value.
        list[static_cast<std::size_t>(position - 1)] = parameter;
    }
    return list;
}

// A light pointing down, its up vector along y.
Data::Light light(std::int32_t type, ModelerAPI::Vertex position = {1, 2, 2.5},
                  std::vector<Data::Parameter> extra = {}) {
    Data::Light light;
    // The tables below pass 9300 for a spot light, 9400 for a point light and 9500 for an area
    // light.
    light.type = type;
    light.position = position;
    // The direction and the up vector are at right angles and of length one, so the transform rows
    // come out as plain zeros and ones.
    light.direction = {0, 0, -1};
    light.upVector = {0, 1, 0};
    light.extraParameters = std::move(extra);
    return light;
}

Data::Element lamp(std::uint32_t number, const std::string& baseElemId, bool geometry,
                   std::vector<Data::Light> lights) {
    Data::Element element;
    // The number ends up in the last digits of the GUID, and from there in the LightID: 1 gives an
    // id ending in 000000000001.
    element.guid = live_test::numberedGuid(number);
    element.typeCode = 7;
    // Elements with the same text here count as placements of one lamp, and their lights can end
    // up in a common group.
    element.baseElemId = baseElemId;
    // A body decides which rule applies: with one, the light's type code gives the kind; without
    // one, the first extra parameter does. One triangle is enough.
    if (geometry) {
        Data::MeshBody body;
        body.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        // The face counts its vertices from 1, so 1, 2, 3 are the three points above.
        body.polygons.push_back(live_test::polygonOf(live_test::face({1, 2, 3}, {0, 0, 1}), 0));
        element.bodies.push_back(std::move(body));
    }
    element.lights = std::move(lights);
    return element;
}

ModelerAPI::Model modelOf(std::vector<Data::Element> elements) {
    auto data = std::make_shared<Data::Model>();
    data->elements = std::move(elements);
    ModelerAPI::Model model;
    model.Attach(std::move(data));
    return model;
}

// "LightName type LightID-suffix-and-index ParentGroupId" of every LightSource.
std::vector<std::string> lightSources(const std::string& xml) {
    TiXmlDocument document;
    document.Parse(xml.c_str());
    std::vector<std::string> out;
    const TiXmlElement* root = document.RootElement();
    // Walks the LightSource elements in document order and passes over the LightGroup ones. Text
    // that does not parse to a root gives an empty list, which then fails the comparison in the
    // test.
    for (const TiXmlElement* source = root ? root->FirstChildElement("LightSource") : nullptr;
         source != nullptr; source = source->NextSiblingElement("LightSource")) {
        const auto child = [&](const char* name) {
            // An element that is missing and one without text both give an empty string, so a lost
            // field shows up as a gap in the line.
            const TiXmlElement* element = source->FirstChildElement(name);
            return std::string(element && element->GetText() ? element->GetText() : "");
        };
        const std::string id = child("LightID");
        // A GUID has 36 characters and its last hyphen is at index 23. The search from 24
        // therefore finds the hyphen that follows the GUID, and a line shows "-PointLight1"
        // without the id. An id without a suffix would make substr throw.
        out.push_back(child("LightName") + " " + child("type") + " " + id.substr(id.find("-", 24)) + " " +
                      child("ParentGroupId"));
    }
    return out;
}

// ---------------------------------------------------------------- light kinds

struct KindCase {
    const char* what;
    bool geometry;
    std::vector<Data::Light> lights;
    std::vector<std::string> written; // "LightName type -SuffixIndex parent"
    // One label per written light, not always the name in the document: an Omni light is written
    // as General_light_1 but labelled "Omni".
    std::vector<std::string> labels;
    // Not simply the length of written: the general light of kind "Spot" is written, yet its count
    // is 0.
    std::int32_t lightCount;
};

TEST(LightKindTest, EveryRowOfTheTable) {
    using P = std::pair<int, Data::Parameter>;
    // In a lamp object a point light after a spot is dropped, while a spot after a point is kept.
    // Without geometry, the light has to be the element's only one, and its first parameter has to
    // be Omni, Spot or Area, in that spelling. An area light is also chosen by parameters 18 and
    // 25.
    const KindCase cases[] = {
        {"lamp object, spot light",
         true,
         {light(9300)},
         {"Spot_lamp_1 1 -SpotLight1 rootgroup"},
         {"Spot_lamp"},
         1},
        {"lamp object, point light",
         true,
         {light(9400)},
         {"Point_lamp_1 0 -PointLight1 rootgroup"},
         {"Point_lamp"},
         1},
        {"lamp object, spot then point: the point is left out",
         true,
         {light(9300), light(9400)},
         {"Spot_lamp_1 1 -SpotLight1 rootgroup"},
         {"Spot_lamp"},
         1},
        {"lamp object, point then spot: both",
         true,
         {light(9400), light(9300)},
         {"Point_lamp_1 0 -PointLight1 rootgroup", "Spot_lamp_1 1 -SpotLight2 rootgroup"},
         {"Point_lamp", "Spot_lamp"},
         2},
        {"lamp object, another light type", true, {light(9500)}, {}, {}, 0},
        {"Omni",
         false,
         {light(9400, {}, parameters({P{1, text("Omni")}}))},
         {"General_light_1 0 -PointLight1 rootgroup"},
         {"Omni"},
         1},
        {"Spot (not counted)",
         false,
         {light(9300, {}, parameters({P{1, text("Spot")}}))},
         {"Spot_light_1 1 -SpotLight1 rootgroup"},
         {"Spot"},
         0},
        {"Area with a string parameter 18: IES",
         false,
         {light(9500, {}, parameters({P{1, text("Area")}, P{18, text("profile.ies")}}))},
         {"IES_light_1 1 -SpotLight1 rootgroup"},
         {"Area"},
         1},
        {"Area, InverseSquare",
         false,
         {light(9500, {}, parameters({P{1, text("Area")}, P{18, real(1)}, P{25, text("InverseSquare")}}))},
         {"Area_light_1 2 -StripLight1 rootgroup"},
         {"Area_light"},
         1},
        {"Area, Linear",
         false,
         {light(9500, {}, parameters({P{1, text("Area")}, P{18, real(1)}, P{25, text("Linear")}}))},
         {"Window_light_1 2 -StripLight1 rootgroup"},
         {"Window_light"},
         1},
        {"Area, another fall-off",
         false,
         {light(9500, {}, parameters({P{1, text("Area")}, P{25, text("Cubic")}}))},
         {},
         {},
         0},
        {"an unknown kind", false, {light(9400, {}, parameters({P{1, text("Sun")}}))}, {}, {}, 0},
        {"kinds are compared case-sensitively",
         false,
         {light(9400, {}, parameters({P{1, text("omni")}}))},
         {},
         {},
         0},
        {"a short list: Area without 18 and 25",
         false,
         {light(9500, {}, parameters({P{1, text("Area")}}))},
         {},
         {},
         0},
        {"no parameters at all", false, {light(9400)}, {}, {}, 0},
        {"no geometry and two lights",
         false,
         {light(9400, {}, parameters({P{1, text("Omni")}})),
          light(9400, {}, parameters({P{1, text("Omni")}}))},
         {},
         {},
         0},
    };
    for (const KindCase& c : cases) {
        // Each row gets a model of its own, so the numbers in names and ids start again at 1 and
        // the rows do not affect each other.
        const std::optional<renderlink::LightExport> out =
            renderlink::buildLightDocument(modelOf({lamp(1, "Lamp", c.geometry, c.lights)}), "Tower");
        ASSERT_TRUE(out) << c.what;
        EXPECT_EQ(lightSources(out->xml), c.written) << c.what << "\n" << out->xml;
        EXPECT_EQ(out->typeLabels, c.labels) << c.what;
        EXPECT_EQ(out->lightCount, c.lightCount) << c.what;
        // True even for rows whose lights are left out: it tells that the model contains lights,
        // not that any were written.
        EXPECT_TRUE(out->modelHasLights) << c.what;
    }
}

TEST(LightKindTest, AShortParameterListLeavesOutThatLightOnly) {
    using P = std::pair<int, Data::Parameter>;
    // The first list ends at 18 and so has no fall-off at 25. Its parameter 18 is a number, so the
    // light is no IES light either and is left out. The next element is still exported and takes
    // number 1.
    const auto out = renderlink::buildLightDocument(
        modelOf(
            {lamp(1, "Short", false, {light(9500, {}, parameters({P{1, text("Area")}, P{18, real(0.5)}}))}),
             lamp(2, "Omni", false, {light(9400, {}, parameters({P{1, text("Omni")}}))})}),
        "Tower");
    ASSERT_TRUE(out);
    EXPECT_EQ(lightSources(out->xml), (std::vector<std::string>{"General_light_1 0 -PointLight1 rootgroup"}));
}

TEST(LightKindTest, InstancesOfOneBaseElementFormAGroup) {
    using P = std::pair<int, Data::Parameter>;
    // Builds a new light per call; the default position will do, since this test looks at names,
    // ids and groups.
    const auto omni = [&] { return light(9400, {}, parameters({P{1, text("Omni")}})); };
    // Two placements of one lamp; a lamp object with three point lights; one with a spot and a point.
    const auto out = renderlink::buildLightDocument(
        modelOf({lamp(1, "Pendant", false, {omni()}), lamp(2, "Pendant", false, {omni()}),
                 lamp(3, "Track-Spots", true, {light(9400), light(9400), light(9400)}),
                 lamp(4, "Floor-Lamp", true, {light(9400), light(9300)})}),
        "Tower");
    ASSERT_TRUE(out);
    // Two counters are at work. The number in LightName runs through the whole document for its
    // kind, so the second Pendant has General_light_2. The number in LightID restarts with each
    // element and counts its lights of both kinds, so the spot after the point in Floor-Lamp is
    // SpotLight2.
    EXPECT_EQ(lightSources(out->xml),
              (std::vector<std::string>{
                  "General_light_1 0 -PointLight1 2635218413", "General_light_2 0 -PointLight1 2635218413",
                  "Point_lamp_1 0 -PointLight1 1486063848", "Point_lamp_2 0 -PointLight2 1486063848",
                  "Point_lamp_3 0 -PointLight3 1486063848", "Point_lamp_4 0 -PointLight1 rootgroup",
                  "Spot_lamp_1 1 -SpotLight2 rootgroup"}));
    // Groups are numbered in the order in which their base elements appear: Pendant is Group_1 and
    // Track-Spots Group_2. The line breaks and indents in the search text are part of what is
    // checked.
    EXPECT_NE(
        out->xml.find("<GroupID>2635218413</GroupID>\n        <ParentGroupID>rootGroup</ParentGroupID>\n"
                      "        <GroupName>Group_1</GroupName>"),
        std::string::npos)
        << out->xml;
    EXPECT_NE(
        out->xml.find("<GroupID>1486063848</GroupID>\n        <ParentGroupID>rootGroup</ParentGroupID>\n"
                      "        <GroupName>Group_2</GroupName>"),
        std::string::npos)
        << out->xml;
    // Floor-Lamp's two lights hang directly under the root, so a group that no light refers to
    // must not appear.
    EXPECT_EQ(out->xml.find("<GroupID>1878101826</GroupID>"), std::string::npos) << out->xml;
}

TEST(LightKindTest, AGroupALightRefersToIsWrittenAfterItsCountWasReset) {
    using P = std::pair<int, Data::Parameter>;
    // The second placement of the wall washer is of an unknown kind: the base element's count is reset
    // after the first placement's light already went into its group.
    const auto out = renderlink::buildLightDocument(
        modelOf({lamp(1, "Wall-Washer", false, {light(9400, {}, parameters({P{1, text("Omni")}}))}),
                 lamp(2, "Wall-Washer", false, {light(9400, {}, parameters({P{1, text("Sun")}}))}),
                 lamp(3, "Wall-Washer", false, {light(9400, {}, parameters({P{1, text("Omni")}}))})}),
        "Tower");
    ASSERT_TRUE(out);
    // The light of unknown kind uses up no number, so the names go on from 1 to 2. After the
    // reset, the third placement is alone again and goes under the root, while the first keeps the
    // parent it was given.
    EXPECT_EQ(lightSources(out->xml), (std::vector<std::string>{"General_light_1 0 -PointLight1 1961096476",
                                                                "General_light_2 0 -PointLight1 rootgroup"}));
    // The first light still names this group as its parent, so leaving the group out would give
    // the light a parent the document does not define.
    EXPECT_NE(out->xml.find("<GroupID>1961096476</GroupID>"), std::string::npos) << out->xml;
}

TEST(LightKindTest, AModelWithoutElementsSendsNothingAndOneWithoutLightsOnlyTheRootGroup) {
    // No elements gives an empty optional, which differs from a document without lights: in the
    // first case there is nothing to send at all.
    EXPECT_FALSE(renderlink::buildLightDocument(modelOf({}), "Tower"));
    const auto out = renderlink::buildLightDocument(modelOf({lamp(1, "Box", true, {})}), "Tower");
    ASSERT_TRUE(out);
    EXPECT_FALSE(out->modelHasLights);
    // The second argument of buildLightDocument becomes the root group's name. Its empty parent is
    // written as a start and an end tag, not in the short form.
    EXPECT_EQ(out->xml, "<Root>\n    <LightGroup>\n        <GroupID>rootGroup</GroupID>\n"
                        "        <ParentGroupID></ParentGroupID>\n        <GroupName>Tower</GroupName>\n"
                        "    </LightGroup>\n</Root>\n");
}

// ---------------------------------------------------------------- transform rows and sizes

struct TransformCase {
    const char* what;
    ModelerAPI::Vector up, direction;
    ModelerAPI::Vertex position;
    // Sixteen numbers in four rows: an axis at right angles to the other two, the up vector with x
    // negated, the direction with y and z negated, and the position in centimetres with x negated.
    // For the slanted row, up (0, 0.6, 0.8) gives -0.00,0.60,0.80.
    const char* expected;
};

const std::vector<TransformCase>& transformCases() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and both transform tests use the same rows.
    static const std::vector<TransformCase> cases = {
        {"up z, along +y, at (1, 2, 3)",
         {0, 0, 1},
         {0, 1, 0},
         {1, 2, 3},
         "1.00,-0.00,-0.00,0.00,-0.00,0.00,1.00,0.00,0.00,-1.00,-0.00,0.00,-100.00,200.00,300.00,1.00"},
        {"pointing down",
         {0, 1, 0},
         {0, 0, -1},
         {6.5, 4.5, 1.55},
         "1.00,0.00,-0.00,0.00,-0.00,1.00,0.00,0.00,0.00,-0.00,1.00,0.00,-650.00,450.00,155.00,1.00"},
        {"pointing along +x, up z",
         {0, 0, 1},
         {1, 0, 0},
         {-2, 0.5, 0},
         "0.00,1.00,-0.00,0.00,-0.00,0.00,1.00,0.00,1.00,-0.00,-0.00,0.00,200.00,50.00,0.00,1.00"},
        {"slanted, rounded to two decimals",
         {0, 0.6, 0.8},
         {0, 0.8, -0.6},
         {0.123456, -0.004, 1e-5},
         "1.00,0.00,-0.00,0.00,-0.00,0.60,0.80,0.00,0.00,-0.80,0.60,0.00,-12.35,-0.40,0.00,1.00"},
        {"a tiny negative prints -0.00",
         {0, 1, 0},
         {0, 0, -1},
         {1e-5, 0, 0},
         "1.00,0.00,-0.00,0.00,-0.00,1.00,0.00,0.00,0.00,-0.00,1.00,0.00,-0.00,0.00,0.00,1.00"},
    };
    return cases;
}

TEST(LightTransformTest, RowsInTheRenderersFrame) {
    for (const TransformCase& c : transformCases()) {
        // The text is compared, not the numbers, so rounding and the sign of a zero count. A
        // position x of 1e-5 m becomes -0.001 cm and has to print as -0.00.
        EXPECT_EQ(renderlink::formatTransform(renderlink::lightTransform(c.up, c.direction, c.position)),
                  c.expected)
            << c.what;
    }
}

// A host running under a locale with decimal commas sends the same bytes as under the C locale.
TEST(LightTransformTest, ADecimalCommaLocaleChangesNoByte) {
    // Builds the same document from the same input on each call, so the locale is the only thing
    // that can make two results differ.
    const auto document = [] {
        Data::Light slanted = light(9400, {0.123456, -0.004, 1e-5});
        slanted.upVector = {0, 0.6, 0.8};
        slanted.direction = {0, 0.8, -0.6};
        return renderlink::buildLightDocument(modelOf({lamp(1, "Lamp", true, {slanted})}), "Tower");
    };
    const auto inCLocale = document();
    ASSERT_TRUE(inCLocale);
    // The results are carried out of the block, so that they are compared after the comma locale
    // has ended.
    std::vector<std::string> texts;
    std::optional<renderlink::LightExport> underCommas;
    {
        const shelltest::ScopedCommaLocale commaLocale;
        // Without such a locale the comparison would pass and prove nothing, so the test reports
        // itself as skipped.
        if (!commaLocale.isActive()) {
            GTEST_SKIP() << "no locale with a decimal comma is installed (scripts/setup.sh makes one)";
        }
        for (const TransformCase& c : transformCases()) {
            texts.push_back(
                renderlink::formatTransform(renderlink::lightTransform(c.up, c.direction, c.position)));
        }
        underCommas = document();
    }
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(texts[i], transformCases()[i].expected) << transformCases()[i].what;
    }
    ASSERT_TRUE(underCommas);
    EXPECT_EQ(underCommas->xml, inCLocale->xml);
    // Makes sure the document contains numbers with decimals; two documents without them would be
    // equal under either locale.
    EXPECT_NE(inCLocale->xml.find("-12.35,-0.40,0.00,1.00</Transform>"), std::string::npos) << inCLocale->xml;
}

TEST(LightSizeTest, CentimetresTruncatedAndLimited) {
    const struct {
        double metres;
        std::int32_t expected;
    } cases[] = {
        {0.05, 10},          {30, 3000},
        {0.6, 60},           {1.2, 120},
        {0.1, 10},           {0.099, 10},
        {0.257, 25},         {-1, 10},
        {83886.07, 8388607}, {83886.08, 8388608},
        {100000, 8388608},   {21474836.47, 8388608},
        {1e300, 10}, // outside the 32-bit range: the least value, then the limit
        {-1e300, 10},        {std::numeric_limits<double>::quiet_NaN(), 10},
    };
    // Metres times 100, cut toward zero and kept between 10 and 8388608: 0.257 gives 25, and 0.099
    // gives 9, raised to 10. 21474836.47 m is just the largest 32-bit value in centimetres and
    // goes to the upper limit, whereas 1e300 does not fit and ends at the lower one.
    for (const auto& c : cases) {
        EXPECT_EQ(renderlink::lightSizeCentimetres(c.metres), c.expected) << c.metres;
    }
}

// ---------------------------------------------------------------- the document byte for byte

TEST(LightDocumentTest, ASmallFixtureByteForByte) {
    using P = std::pair<int, Data::Parameter>;
    const auto omni = [&](ModelerAPI::Vertex at) {
        return light(9400, at, parameters({P{1, text("Omni")}}));
    };
    // Despite the name, its direction is +y and its up vector +z. That gives the rotation of the
    // first transform case and sets this light apart from the down-pointing ones.
    Data::Light pointUp = light(9400, {1, 2, 3});
    pointUp.upVector = {0, 0, 1};
    pointUp.direction = {0, 1, 0};
    const auto out = renderlink::buildLightDocument(
        modelOf({lamp(1, "Lamp-A", true, {pointUp, light(9300, {1, 2, 2.5})}),
                 lamp(2, "Pendant", false, {omni({2, 0, 2.5})}),
                 lamp(3, "Pendant", false, {omni({4, 0, 2.5})}),
                 lamp(4, "Pendant", false, {omni({6, 0, 2.5})}),
                 lamp(5, "Sun", false, {light(9400, {}, parameters({P{1, text("Sun")}}))})}),
        "Tower");
    ASSERT_TRUE(out);
    // The first twelve numbers, shared by the lights with the default orientation. Each use
    // appends its own position row.
    const std::string down = "1.00,0.00,-0.00,0.00,-0.00,1.00,0.00,0.00,0.00,-0.00,1.00,0.00,";
    // Writes one LightSource with its children in the fixed order. The transform has to arrive as
    // all sixteen numbers, so callers that use down add the last four.
    const auto source = [](const std::string& id, const std::string& parent, const char* type,
                           const std::string& name, const std::string& transform) {
        return "    <LightSource>\n        <UpdateMode>1</UpdateMode>\n        <LightID>" + id +
               "</LightID>\n        <ParentGroupId>" + parent + "</ParentGroupId>\n        <type>" + type +
               "</type>\n        <LightName>" + name + "</LightName>\n        <Transform>" + transform +
               "</Transform>\n    </LightSource>\n";
    };
    // Lights come first, in the order of the elements, then the root group, then the group of the
    // three Pendants. The element of kind "Sun" leaves no trace.
    const std::string expected =
        "<Root>\n" +
        source(
            "00000000-0000-4000-8000-000000000001-PointLight1", "rootgroup", "0", "Point_lamp_1",
            "1.00,-0.00,-0.00,0.00,-0.00,0.00,1.00,0.00,0.00,-1.00,-0.00,0.00,-100.00,200.00,300.00,1.00") +
        source("00000000-0000-4000-8000-000000000001-SpotLight2", "rootgroup", "1", "Spot_lamp_1",
               down + "-100.00,200.00,250.00,1.00") +
        source("00000000-0000-4000-8000-000000000002-PointLight1", "2635218413", "0", "General_light_1",
               down + "-200.00,0.00,250.00,1.00") +
        source("00000000-0000-4000-8000-000000000003-PointLight1", "2635218413", "0", "General_light_2",
               down + "-400.00,0.00,250.00,1.00") +
        source("00000000-0000-4000-8000-000000000004-PointLight1", "2635218413", "0", "General_light_3",
               down + "-600.00,0.00,250.00,1.00") +
        "    <LightGroup>\n        <GroupID>rootGroup</GroupID>\n        <ParentGroupID></ParentGroupID>\n"
        "        <GroupName>Tower</GroupName>\n    </LightGroup>\n"
        "    <LightGroup>\n        <GroupID>2635218413</GroupID>\n        "
        "<ParentGroupID>rootGroup</ParentGroupID>\n"
        "        <GroupName>Group_1</GroupName>\n    </LightGroup>\n"
        "</Root>\n";
    EXPECT_EQ(out->xml, expected);
    // Two lights of Lamp-A and three Pendants; the light of unknown kind is not counted.
    EXPECT_EQ(out->lightCount, 5);
    // One label per light, repeated as often as the kind occurs, so the list is as long as the
    // count here.
    EXPECT_EQ(out->typeLabels, (std::vector<std::string>{"Point_lamp", "Spot_lamp", "Omni", "Omni", "Omni"}));
}

TEST(LightDocumentTest, AreaLightSizesAndTextsThatNeedEscapingOrAreNotAscii) {
    using P = std::pair<int, Data::Parameter>;
    const auto out = renderlink::buildLightDocument(
        modelOf({lamp(1, "Panel", false,
                      {light(9500, {4, 3, 2.78},
                             parameters({P{1, text("Area")}, P{17, text("Rectangle")}, P{18, real(0.05)},
                                         P{19, real(30)}, P{25, text("InverseSquare")}}))}),
                 lamp(2, "Strip", false,
                      {light(9500, {4, 3, 2.78},
                             parameters({P{1, text("Area")}, P{17, text("Disc")}, P{18, real(1)},
                                         P{19, real(1)}, P{25, text("Linear")}}))})}),
        "Haus Müller & Söhne");
    ASSERT_TRUE(out);
    // Parameter 18 gives SizeX and 19 gives SizeY. 0.05 m would be 5 cm and is raised to the lower
    // limit of 10; 30 m becomes 3000.
    EXPECT_NE(out->xml.find(
                  "<LightName>Area_light_1</LightName>\n        <Transform>1.00,0.00,-0.00,0.00,-0.00,1.00,"
                  "0.00,0.00,0.00,-0.00,1.00,0.00,-400.00,300.00,278.00,1.00</Transform>\n"
                  "        <SizeX>10</SizeX>\n        <SizeY>3000</SizeY>\n    </LightSource>"),
              std::string::npos)
        << out->xml;
    // Only rectangles carry a size.
    EXPECT_NE(out->xml.find(
                  "<LightName>Window_light_1</LightName>\n        <Transform>1.00,0.00,-0.00,0.00,-0.00,1.00,"
                  "0.00,0.00,0.00,-0.00,1.00,0.00,-400.00,300.00,278.00,1.00</Transform>\n"
                  "    </LightSource>"),
              std::string::npos)
        << out->xml;
    // The ampersand has to be escaped to keep the XML well formed, while the umlauts pass through
    // as they are and not as character references.
    EXPECT_NE(out->xml.find("<GroupName>Haus Müller &amp; Söhne</GroupName>"), std::string::npos) << out->xml;
}

// ---------------------------------------------------------------- the project's name

TEST(LightsRootGroupNameTest, TheFilesStemOrProjectLights) {
    EXPECT_EQ(vexac::commands::lightsRootGroupName({u"/home/ann/Work/Tower.pln", false}), "Tower");
    // Only the last extension goes, and the dot in the folder name v1.2 plays no part.
    EXPECT_EQ(vexac::commands::lightsRootGroupName({u"/home/ann/v1.2/Tower.final.pln", false}),
              "Tower.final");
    // The path is UTF-16 and the result UTF-8: the umlaut takes two bytes and the two Chinese
    // characters three each.
    EXPECT_EQ(
        vexac::commands::lightsRootGroupName({u"/home/ann/Bauten/Haus M\u00fcller \u5927\u697c.pln", false}),
        "Haus M\xc3\xbcller \xe5\xa4\xa7\xe6\xa5\xbc");
    EXPECT_EQ(vexac::commands::lightsRootGroupName({u"/home/ann/Tower", false}), "Tower");
    // With the flag set, the path is not used: its last part is also Tower, yet the fixed name
    // comes back.
    EXPECT_EQ(vexac::commands::lightsRootGroupName({u"teamwork://server/Tower", true}), "Project Lights");
}

// ---------------------------------------------------------------- the commands without a session

class WithoutSessionTest : public live_test::LiveLinkTest {};

TEST_F(WithoutSessionTest, SyncViewSyncCameraAndSyncLightTellTheRendererIsNotLinked) {
    configure({{"renderStatus", 4}});
    startHost(live_test::generatedModel(4, 2));
    API_MenuParams params{};
    params.menuItemRef.itemIndex = 1;
    params.menuItemRef.menuResID = 32507;
    // NoError, although nothing was synchronised: the missing session is reported by a dialog and
    // not through the return value.
    EXPECT_EQ(vexac::commands::syncView(params), NoError);
    params.menuItemRef.menuResID = 32510;
    EXPECT_EQ(vexac::commands::syncCamera(params), NoError);
    params.menuItemRef.menuResID = 32514;
    EXPECT_EQ(vexac::commands::syncLight(params), NoError);

    std::vector<std::string> shown;
    for (const sim::DialogRecord& record : host->responder().records()) {
        // Only modal dialogs are collected, so records of another kind do not disturb the
        // comparison.
        if (record.kind == sim::DialogRecord::Kind::Modal) {
            shown.push_back(std::to_string(record.id) + " " + record.title);
        }
    }
    // Three equal entries, one per command: none of them stays silent and none tells the user
    // twice.
    EXPECT_EQ(shown, (std::vector<std::string>(3, "32611 Vexa inactive")));
    // The refused command must not leave the view half switched on, so the menu mark, the stored
    // mode and the camera observer are checked separately.
    EXPECT_FALSE(host->menuItem("Sync View").checked());
    EXPECT_FALSE(vexac::modes().viewSyncOn);
    EXPECT_EQ(host->cameraObserverCount(), 0u);
    EXPECT_TRUE(channel->names().empty());
    // The renderer calls for poses, scenes and lights. A count of zero shows that the commands
    // stopped before reaching the renderer.
    for (const char* call : {"SendCameraTransformFov", "AddScene", "SendScenes", "SendLightsDataXml"}) {
        EXPECT_EQ(countCalls(journal(), call), 0u) << call;
    }
}

} // namespace

// ---------------------------------------------------------------- usage events

// Records every event with its properties as text.
class PropertyChannel : public analytics::Channel {
public:
    void trackGa(const std::string& name, const std::optional<analytics::TextProperties>& properties,
                 bool) override {
        // The prefix marks events sent through trackGa, so that both kinds can share one list and
        // their order relative to each other is visible.
        std::string line = "ga:" + name;
        // sorted returns a map of its own, so the loop does not depend on the temporary made by
        // value_or. A missing property set is treated as an empty one.
        for (const auto& [key, value] : sorted(properties.value_or(analytics::TextProperties{}))) {
            line += " " + key + "=\"" + value + "\"";
        }
        events.push_back(line);
    }
    void track(const std::string& name, const analytics::Properties& properties, bool) override {
        std::string line = name;
        // Collected in a map first, so the line lists the keys in sorted order whatever order the
        // properties came in.
        std::map<std::string, std::string> texts;
        for (const auto& [key, value] : properties) {
            // The form shows the type: a number stands bare, a text in quotes and a list in
            // brackets. A text "2" where a number is expected would thus fail. A value of another
            // type is left out of the line.
            if (const auto* number = std::get_if<std::int32_t>(&value)) {
                texts[key] = std::to_string(*number);
            } else if (const auto* text = std::get_if<std::string>(&value)) {
                texts[key] = "\"" + *text + "\"";
            } else if (const auto* list = std::get_if<std::vector<std::string>>(&value)) {
                std::string joined;
                for (const std::string& item : *list) {
                    // The comma goes before an item once something has been joined, so there is
                    // none at the start or the end; an empty list gives [].
                    joined += (joined.empty() ? "" : ",") + item;
                }
                texts[key] = "[" + joined + "]";
            }
        }
        for (const auto& [key, value] : texts) {
            line += " " + key + "=" + value;
        }
        events.push_back(line);
    }
    std::vector<std::string> events; // the host's main thread only

private:
    static std::map<std::string, std::string> sorted(const analytics::TextProperties& properties) {
        return {properties.begin(), properties.end()};
    }
};

class CommandEventsTest : public live_test::LiveLinkTest {};

TEST_F(CommandEventsTest, SyncViewSyncCameraAndSyncLightReportTheirUse) {
    host = std::make_unique<sim::Host>(sim::loadScene(VEXA_SOURCE_DIR "/examples/house/house.json"));
    host->attach(shelltest::linkedAddOn());
    host->openProject();
    host->runMenuCommand("Start Vexa Render");
    const auto recording = std::make_shared<PropertyChannel>();
    // Installed after the renderer was started, so the events of that command are not in the list
    // and the comparison begins with the first Sync View.
    analytics::setChannel(recording);

    // View following is already on after the start, so the first call switches it off and the
    // second on again, as the events show.
    host->runMenuCommand("Sync View");
    host->runMenuCommand("Sync View");
    host->runMenuCommand("Sync Camera");
    host->runMenuCommand("Sync Light");
    // The order of the events is fixed too: the ga event comes first for the view and the camera,
    // but last for the lights. The number of cameras is a quoted text in one event and a plain
    // number in the other.
    EXPECT_EQ(recording->events,
              (std::vector<std::string>{"ga:P_ac_view_switch_off", "S_sync_view operation=\"unsync\"",
                                        "ga:P_ac_view_switch_on", "S_sync_view operation=\"sync\"",
                                        "ga:P_ac_send_scenes number=\"2\"", "S_sync_camera value_number=2",
                                        // The spot lamp, the general light and the area light.
                                        "S_sync_light value_number=3",
                                        "ga:P_ac_send_lights from=\"\" number=\"\""}));

    // The shutdown report carries what the last light export counted.
    recording->events.clear();
    analytics::statistics_report();
    ASSERT_EQ(recording->events.size(), 1u);
    EXPECT_NE(recording->events[0].find("light_number=3"), std::string::npos) << recording->events[0];
    // The list holds the type labels of the light export, in order: the general light appears as
    // Omni, not under its name in the document.
    EXPECT_NE(recording->events[0].find("dcclight_type=[Spot_lamp,Omni,Area_light]"), std::string::npos)
        << recording->events[0];
    // Puts the fixture's own channel back, so that later events no longer go to this test's
    // recorder.
    analytics::setChannel(channel);
}
