#pragma once
// The scenario parser's shared pieces: word helpers that throw std::invalid_argument with a readable
// message (the parser adds the line), and the parsers of the renderer commands (ScenarioParseRenderer.cpp).

#include "GSRoot.hpp"
#include "sim/Scenario.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace sim::parsing {

using Words = std::vector<std::string>;

[[noreturn]] void bad(const std::string& message);
double parseNumber(const std::string& word, const char* what);
std::int32_t parseInteger(const std::string& word, const char* what, std::int32_t min, std::int32_t max);
GS::Guid parseGuid(const std::string& word);
// The command takes `min` to `max` words after its name; otherwise "usage: `usage`".
void expectCount(const Words& words, std::size_t min, std::size_t max, const char* usage);

// renderer set KEY VALUES...
StepAction parseRendererSet(const Words& words);
// expect-node GUID present|absent; expect-nodes N
StepAction parseExpectNode(const Words& words);
StepAction parseExpectNodes(const Words& words);
// expect-pass ITEM, ITEM, ... | expect-pass empty; expect-no-pass; expect-passes N;
// expect-pass-thread main|worker CALL...
StepAction parseExpectPass(const Words& words);
StepAction parseExpectNoPass(const Words& words);
StepAction parseExpectPasses(const Words& words);
StepAction parseExpectPassThread(const Words& words);
// expect-sync-mode N; expect-render-path PATH; expect-file-text PATH "TEXT"
StepAction parseExpectSyncMode(const Words& words);
StepAction parseExpectRenderPath(const Words& words);
StepAction parseExpectFileText(const Words& words);
// expect-archive PATH NAME...
StepAction parseExpectArchive(const Words& words);
// services update STATUS ["BODY"] [delay MS]; expect-request TARGET ["TEXT"];
// expect-no-request TARGET ["TEXT"]; expect-opened "TEXT"|none
StepAction parseServices(const Words& words);
StepAction parseExpectRequest(const Words& words);
StepAction parseExpectNoRequest(const Words& words);
StepAction parseExpectOpened(const Words& words);

// The view, cameras and lights (ScenarioParseView.cpp): expect-camera P1..P9 FOV; expect-camera-poses N;
// expect-scene-sends N; expect-scenes NAME... | none; expect-scene NAME P1..P9 FOV; expect-lights "TEXT" |
// none; expect-lights-file PATH; expect-view-observers N
StepAction parseExpectCamera(const Words& words);
StepAction parseExpectCameraPoses(const Words& words);
StepAction parseExpectSceneSends(const Words& words);
StepAction parseExpectScenes(const Words& words);
StepAction parseExpectScene(const Words& words);
StepAction parseExpectLights(const Words& words);
StepAction parseExpectLightsFile(const Words& words);
StepAction parseExpectViewObservers(const Words& words);

} // namespace sim::parsing
