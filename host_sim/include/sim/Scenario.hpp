#pragma once
// Scenario scripts: what a user does in the simulated host, one command per line (docs/scenarios.md).
// A script is parsed completely before it runs, so a mistake anywhere is reported, with its line
// number, before the add-on is touched.

#include "HostAPI.hpp"
#include "Modeler.hpp"
#include "ModelerAPI.hpp"
#include "sim/ElementDatabase.hpp"
#include "sim/Responder.hpp"

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace sim {

// A parse error: "script.txt:12: unknown command "frobnicate"".
class ScenarioError : public std::runtime_error {
public:
    ScenarioError(const std::string& source, int line, const std::string& message)
        : std::runtime_error(source + ":" + std::to_string(line) + ": " + message), lineNumber(line) {}
    int line() const { return lineNumber; }

private:
    int lineNumber;
};

enum class ItemState { Enabled, Disabled, Checked, Unchecked };

// One item of a renderer pass as `expect-pass` names it: "material NAME", "node GUID", "delete GUID",
// "processed", "disconnect".
struct PassItem {
    enum class Kind { Material, Node, Delete, Processed, Disconnect };
    Kind kind = Kind::Processed;
    std::string name; // the material's name, the node's GUID

    std::string describe() const;
    bool operator==(const PassItem&) const = default;
};

struct Step;

namespace step {
struct Menu {
    std::string item; // label or string list id
};
struct PaletteClick {
    std::int16_t item = 0;
};
struct PaletteClose {};
struct Window {
    API_WindowTypeID kind = APIWind_3DModelID;
};
struct Open {};
struct Close {};
struct Quit {};
struct ProjectUntitled {};
struct ProjectSave {
    std::string path;
};
struct ProjectTeam {
    std::string location;
};
struct Move {
    GS::Guid guid;
    ModelerAPI::Vector delta;
};
struct Copy {
    GS::Guid guid;
    ModelerAPI::Vector delta;
    std::optional<GS::Guid> as;
};
struct Delete {
    GS::Guid guid;
};
struct Material {
    std::string name; // or "@N"
    MaterialChange change;
};
struct MaterialFolder {
    std::string name;
    std::optional<std::string> newName; // absent: create the folder; present: rename it
};
struct Camera {
    ModelerAPI::Vertex eye, target;
    std::optional<double> roll, fieldOfView; // radians; absent: kept from the current camera
};
struct Wait {
    std::chrono::milliseconds duration{0};
};
struct AnswerNext {
    Answer answer;
};
struct CancelProgress {
    std::int32_t after = 1;
};
// Another step, run while the add-on works: when it next starts the progress phase `phase`.
struct DuringProgress {
    std::string phase;
    std::shared_ptr<const Step> inner;
};
// Another step, run from a modal window's event loop: when a modal dialog `id` next opens, before it is
// answered.
struct DuringDialog {
    std::int16_t id = 0;
    std::shared_ptr<const Step> inner;
};
// The same for the next alert whose title, a text or a button contains `text`.
struct DuringAlert {
    std::string text;
    std::shared_ptr<const Step> inner;
};
struct ExpectMenu {
    std::string item;
    ItemState state = ItemState::Enabled;
};
struct ExpectDialog {
    std::optional<std::int16_t> id; // absent: "none" (no dialog since the last expect-dialog)
    std::optional<std::string> text;
};
struct ExpectAlert {
    std::string text;
};
struct ExpectFile {
    std::string path;
    bool exists = true;
};
struct ExpectPalette {
    std::optional<std::int16_t> item; // absent: the palette itself
    std::optional<ItemState> state;   // with an item
    bool visible = true;              // without an item
};
struct ExpectTranscript {
    std::string text;
    bool present = true; // false: no line may mention it
};
struct Echo {
    std::string text;
};
struct RendererSet {
    std::string keysJson; // configuration keys of the renderer stand-in, a JSON object
};
struct ExpectNode {
    GS::Guid guid;
    bool present = true;
    std::optional<std::int64_t> triangles; // of a present node: how many it holds
    std::optional<std::int64_t> lists;     // and in how many triangle lists they came
    std::optional<double> area;            // their area, each list covering its face once
};
struct ExpectNodes {
    std::int64_t count = 0;
};
struct ExpectPass {
    std::vector<PassItem> items; // empty: "expect-pass empty" (the pass sent nothing)
};
struct ExpectNoPass {};
struct ExpectPasses {
    std::int32_t count = 0;
};
struct ExpectPassThread {
    bool mainThread = true;         // false: "worker"
    std::vector<std::string> calls; // the renderer's entry point names
};
struct ExpectSyncMode {
    std::int32_t mode = 0;
};
struct ExpectRenderPath {
    std::string path;
};
struct ExpectFileText {
    std::string path;
    std::string text;
};
struct ExpectArchive {
    std::string path;
    std::vector<std::string> entries; // in order
};
struct ServicesUpdate { // the fake update service's answer (read before the add-on loads)
    int status = 200;
    std::string body;
    std::chrono::milliseconds delay{0};
};
struct ExpectRequest {
    std::string target;              // part of the request's path and query
    std::optional<std::string> text; // part of its body
    bool present = true;
};
struct ExpectOpened {
    std::optional<std::string> text; // absent: "none" (no web address was opened)
};
struct Snapshot {
    std::string path; // the PNG file the preview's picture is saved as
};
// The camera, scenes and lights the newest live renderer session received (ScenarioParseView.cpp).
struct ExpectCamera {
    std::array<double, 9> pose{};
    double fov = 0;
};
struct ExpectCameraPoses {
    std::int32_t count = 0;
};
struct ExpectSceneSends {
    std::int32_t count = 0;
};
struct ExpectScenes {
    std::vector<std::string> names; // empty: "expect-scenes none"
};
struct ExpectScene {
    std::string name;
    std::array<double, 9> pose{};
    double fov = 0;
};
struct ExpectLights {
    std::optional<std::string> text; // absent: "expect-lights none"
};
struct ExpectLightsFile {
    std::string path;
};
struct ExpectViewObservers {
    std::int32_t count = 0;
};
} // namespace step

using StepAction = std::variant<
    step::Menu, step::PaletteClick, step::PaletteClose, step::Window, step::Open, step::Close, step::Quit,
    step::ProjectUntitled, step::ProjectSave, step::ProjectTeam, step::Move, step::Copy, step::Delete,
    step::Material, step::MaterialFolder, step::Camera, step::Wait, step::AnswerNext, step::CancelProgress,
    step::DuringProgress, step::DuringDialog, step::DuringAlert, step::ExpectMenu, step::ExpectDialog,
    step::ExpectAlert, step::ExpectFile, step::ExpectPalette, step::ExpectTranscript, step::Echo,
    step::RendererSet, step::ExpectNode, step::ExpectNodes, step::ExpectPass, step::ExpectNoPass,
    step::ExpectPasses, step::ExpectPassThread, step::ExpectSyncMode, step::ExpectRenderPath,
    step::ExpectFileText, step::ExpectArchive, step::ServicesUpdate, step::ExpectRequest, step::ExpectOpened,
    step::Snapshot, step::ExpectCamera, step::ExpectCameraPoses, step::ExpectSceneSends, step::ExpectScenes,
    step::ExpectScene, step::ExpectLights, step::ExpectLightsFile, step::ExpectViewObservers>;

struct Step {
    int line = 0;
    std::string source; // the line as written, without its comment
    StepAction action;
};

struct Scenario {
    std::string name;
    std::vector<Step> steps;
};

// The host's own scenario variable, never read from the environment: the user's configuration folder as
// the system names it on this platform, where the add-on keeps its files.
inline constexpr const char* kUserConfigFolderVariable = "USER_CONFIG_FOLDER";

// `${NAME}` in a line is replaced by the environment variable NAME (an error when it is not set), or
// for kUserConfigFolderVariable by that folder (an error when the system names none).
Scenario parseScenario(std::string_view text, const std::string& name = "scenario");
Scenario
loadScenario(const std::filesystem::path& file); // throws ScenarioError, or HostError when unreadable

// Splits one line into words: blanks separate, double quotes group (with \" \\ \n \t escapes), a '#'
// at the start of a word begins a comment. Throws std::invalid_argument for an unterminated quote or
// an unknown variable.
std::vector<std::string> splitScenarioLine(std::string_view line);

} // namespace sim
