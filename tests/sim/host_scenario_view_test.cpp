// Parsing the scenario checks of the view, the cameras and the lights.

#include "scenario_test_support.hpp"
#include "sim/Scenario.hpp"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace {

// Each case pairs one script line with a check of the single action it parses to. The checks read
// the action with std::get, which throws when the line produced another kind of step, so the step
// type is tested along with its values.
TEST(HostScenario, ParsesTheViewCameraAndLightChecks) {
    struct Case {
        std::string line;
        std::function<void(const sim::StepAction&)> check;
    };
    const std::vector<Case> cases = {
        {"expect-camera -100 200 300 -300 400 0 0 0 1 1.0471976",
         [](const auto& s) {
             const auto& expect = std::get<sim::step::ExpectCamera>(s);
             // The first nine numbers form the pose and the tenth is the field of view. They are
             // small whole numbers that a double holds exactly, so the array can be compared
             // without a tolerance.
             EXPECT_EQ(expect.pose, (std::array<double, 9>{-100, 200, 300, -300, 400, 0, 0, 0, 1}));
             EXPECT_DOUBLE_EQ(expect.fov, 1.0471976);
         }},
        {"expect-camera-poses 3",
         [](const auto& s) { EXPECT_EQ(std::get<sim::step::ExpectCameraPoses>(s).count, 3); }},
        {"expect-scene-sends 0",
         [](const auto& s) { EXPECT_EQ(std::get<sim::step::ExpectSceneSends>(s).count, 0); }},
        {"expect-scenes \"Camera 1\" \"Camera 2\"",
         [](const auto& s) {
             EXPECT_EQ(std::get<sim::step::ExpectScenes>(s).names,
                       (std::vector<std::string>{"Camera 1", "Camera 2"}));
         }},
        {"expect-scenes none",
         [](const auto& s) { EXPECT_TRUE(std::get<sim::step::ExpectScenes>(s).names.empty()); }},
        {"expect-scene \"Camera 2\" 1 2 3 4 5 6 0 0 0.5 90.000008",
         [](const auto& s) {
             const auto& expect = std::get<sim::step::ExpectScene>(s);
             EXPECT_EQ(expect.name, "Camera 2");
             // This is the ninth number after the name, the last one before the field of view, so
             // a parser that is off by one place fails here.
             EXPECT_EQ(expect.pose[8], 0.5);
             EXPECT_DOUBLE_EQ(expect.fov, 90.000008);
         }},
        {"expect-lights \"<GroupName>House</GroupName>\"",
         [](const auto& s) {
             // The text is dereferenced because the word none, tested in the next case, leaves it
             // unset instead of storing a string.
             EXPECT_EQ(*std::get<sim::step::ExpectLights>(s).text, "<GroupName>House</GroupName>");
         }},
        {"expect-lights none",
         [](const auto& s) { EXPECT_FALSE(std::get<sim::step::ExpectLights>(s).text); }},
        {"expect-lights-file /tmp/lights.xml",
         [](const auto& s) { EXPECT_EQ(std::get<sim::step::ExpectLightsFile>(s).path, "/tmp/lights.xml"); }},
        {"expect-view-observers 1",
         [](const auto& s) { EXPECT_EQ(std::get<sim::step::ExpectViewObservers>(s).count, 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const sim::Scenario scenario = sim::parseScenario(c.line, "view.txt");
        // Stops the test before steps[0] is read from an empty list.
        ASSERT_EQ(scenario.steps.size(), 1u);
        c.check(scenario.steps[0].action);
    }
}

TEST(HostScenario, ReportsMistakesInTheViewCameraAndLightChecks) {
    const struct {
        const char* script;
        // expectRefused looks for this text anywhere in the error, so an entry may stop early, as
        // the usage lines do after the first argument. The prefix bad.txt:1 pins the file name and
        // line number of the mistake.
        const char* message;
    } cases[] = {
        {"expect-camera 1 2 3 4 5 6 7 8 9", "bad.txt:1: usage: expect-camera P1"},
        {"expect-camera 1 2 3 4 5 6 7 8 x 1", "bad.txt:1: pose: not a number: \"x\""},
        {"expect-camera-poses -1", "bad.txt:1: expect-camera-poses out of range"},
        {"expect-scenes", "bad.txt:1: usage: expect-scenes"},
        {"expect-scene \"Camera 1\" 1 2 3", "bad.txt:1: usage: expect-scene NAME"},
        {"expect-scene \"Camera 1\" 1 2 3 4 5 6 7 8 9 wide", "bad.txt:1: field of view: not a number"},
        {"expect-lights", "bad.txt:1: usage: expect-lights"},
        {"expect-lights-file a.xml b.xml", "bad.txt:1: usage: expect-lights-file"},
        {"expect-view-observers many", "bad.txt:1: expect-view-observers: not a whole number"},
    };
    for (const auto& c : cases) {
        scenario_test::expectRefused(c.script, c.message);
    }
}

} // namespace
