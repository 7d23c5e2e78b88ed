// Parsing the scenario checks of what the renderer received from the view, the cameras and the lights.

#include "ScenarioParsing.hpp"

#include <limits>

namespace sim::parsing {

namespace {

// Leaves the counts without an upper limit of their own. Their minimum of 0 lets the runner turn
// the observer count into std::size_t unchanged.
constexpr std::int32_t kIntMax = std::numeric_limits<std::int32_t>::max();

// Nine pose numbers from words[first] on, then the field of view, exactly as the renderer receives them.
template <typename Expect> Expect poseAndFov(const Words& w, std::size_t first, Expect expect) {
    // The caller must have checked the word count, as the words are indexed here without a test.
    // The last one read is w[first + 9]: expect-camera passes 1 and needs 11 words with its name,
    // expect-scene passes 2 and needs 12.
    for (std::size_t i = 0; i < 9; ++i) {
        expect.pose[i] = parseNumber(w[first + i], "pose");
    }
    expect.fov = parseNumber(w[first + 9], "field of view");
    return expect;
}

} // namespace

StepAction parseExpectCamera(const Words& w) {
    expectCount(w, 10, 10, "expect-camera P1 P2 P3 P4 P5 P6 P7 P8 P9 FOV");
    return poseAndFov(w, 1, step::ExpectCamera{});
}

StepAction parseExpectCameraPoses(const Words& w) {
    expectCount(w, 1, 1, "expect-camera-poses N");
    return step::ExpectCameraPoses{parseInteger(w[1], "expect-camera-poses", 0, kIntMax)};
}

StepAction parseExpectSceneSends(const Words& w) {
    expectCount(w, 1, 1, "expect-scene-sends N");
    return step::ExpectSceneSends{parseInteger(w[1], "expect-scene-sends", 0, kIntMax)};
}

StepAction parseExpectScenes(const Words& w) {
    // expectCount does not fit here, because the list of names has no upper limit.
    if (w.size() < 2) {
        bad("usage: expect-scenes NAME... | expect-scenes none");
    }
    // `none` means an empty list when it stands alone; in a longer list it is taken as a scene
    // name.
    if (w.size() == 2 && w[1] == "none") {
        return step::ExpectScenes{};
    }
    return step::ExpectScenes{Words(w.begin() + 1, w.end())};
}

StepAction parseExpectScene(const Words& w) {
    expectCount(w, 11, 11, "expect-scene NAME P1 P2 P3 P4 P5 P6 P7 P8 P9 FOV");
    step::ExpectScene expect;
    // Set before the call, since poseAndFov takes the step by value and returns it with the
    // numbers filled in.
    expect.name = w[1];
    return poseAndFov(w, 2, expect);
}

StepAction parseExpectLights(const Words& w) {
    expectCount(w, 1, 1, "expect-lights \"TEXT\" | expect-lights none");
    if (w[1] == "none") {
        return step::ExpectLights{};
    }
    return step::ExpectLights{w[1]};
}

StepAction parseExpectLightsFile(const Words& w) {
    expectCount(w, 1, 1, "expect-lights-file PATH");
    return step::ExpectLightsFile{w[1]};
}

StepAction parseExpectViewObservers(const Words& w) {
    expectCount(w, 1, 1, "expect-view-observers N");
    return step::ExpectViewObservers{parseInteger(w[1], "expect-view-observers", 0, kIntMax)};
}

} // namespace sim::parsing
