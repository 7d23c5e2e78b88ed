#pragma once
// The scenario checks of the renderer stand-in's state: nodes of the newest live session, passes, the
// sync mode and the accepted installation folder. Each throws HostError saying what was expected and
// what was found.

#include "GSRoot.hpp"
#include "sim/Scenario.hpp"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sim::renderer_checks {

// expect-node / expect-nodes: in the newest session the stand-in created and has not destroyed.
// The node is there (with the triangles and lists asked for) or not.
void expectNode(const step::ExpectNode& expected);
void expectNodeCount(std::int64_t count);

// expect-pass: the newest pass after the first `cursor` passes consists of `items` in order (a run of
// node items as a set); empty `items`: it sent nothing. Returns the cursor past that pass.
std::size_t expectPass(const std::vector<PassItem>& items, std::size_t cursor);
// expect-no-pass / expect-passes: passes started after the first `cursor`.
void expectPassCount(std::size_t count, std::size_t cursor);
// expect-pass-thread: every call of those names in the newest pass came on the host's main thread (the
// calling thread) or, for `mainThread` false, on other threads.
void expectPassThreads(bool mainThread, const std::vector<std::string>& calls);

void expectSyncMode(std::int32_t mode);
void expectRenderPath(const std::string& path);

// The state of the newest session the stand-in created and has not destroyed. Throws HostError when
// there is none.
nlohmann::json newestLiveSession();

// What the newest session received from the view, the cameras and the lights (RendererViewChecks.cpp).
// Numbers of poses and fields of view match within 0.001 (or a millionth of their size, if larger).
void expectCamera(const std::array<double, 9>& pose, double fov);
void expectCameraPoseCount(std::int32_t count);
// The number of SendScenes the newest session received.
void expectSceneSendCount(std::int32_t count);
// The scenes the last SendScenes sent, by name in the order they were added; empty: none.
void expectScenes(const std::vector<std::string>& names);
void expectScene(const std::string& name, const std::array<double, 9>& pose, double fov);
// The last light document contains `text`; without a text: no light document arrived.
void expectLights(const std::optional<std::string>& text);
// The last light document is byte for byte the content of the file.
void expectLightsFile(const std::string& path);

} // namespace sim::renderer_checks
