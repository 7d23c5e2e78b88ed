/*
 * Turns the text of a scenario into a list of typed steps, one per non-blank line. Each line is
 * split into words, the first word selects a parser from a single table, and that parser checks
 * the words and builds the step's action; nothing is executed here. The during-... commands look
 * up the same table again to parse the step they wrap. Parsers report a problem by throwing
 * std::invalid_argument through bad, and parseScenario adds the scenario name and line number, so
 * parsing ends at the first faulty line.
 */
#include "InputChecks.hpp"
#include "ScenarioParsing.hpp"
#include "sim/HostError.hpp"
#include "sim/Scenario.hpp"
#include "sim/TextUtil.hpp"
#include "sim/os/Utf8Path.hpp"

#include <charconv>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <numbers>
#include <sstream>

namespace sim {

namespace parsing {

// Never returns. Callers depend on that: several dereference a lookup result or reach the end of a
// non-void function right after calling it, so it must go on throwing.
void bad(const std::string& message) {
    throw std::invalid_argument(message);
}

// The whole word must be a number: "1.5x" is refused because parsing stops before the end.
// from_chars ignores the locale, so the decimal sign is always a point, and it takes no leading
// plus or blank. It does accept "inf" and "nan", hence the separate finiteness test.
double parseNumber(const std::string& word, const char* what) {
    double value = 0;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (ec != std::errc() || end != word.data() + word.size() || !std::isfinite(value)) {
        bad(std::string(what) + ": not a number: " + quote(word));
    }
    return value;
}

// Both limits are inclusive. A value too large for 32 bits already fails in from_chars and is
// reported as not a whole number, while 40000 against a maximum of 32767 is reported as out of
// range.
std::int32_t parseInteger(const std::string& word, const char* what, std::int32_t min, std::int32_t max) {
    std::int32_t value = 0;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (ec != std::errc() || end != word.data() + word.size()) {
        bad(std::string(what) + ": not a whole number: " + quote(word));
    }
    if (value < min || value > max) {
        bad(std::string(what) + " out of range: " + word);
    }
    return value;
}

// A null GUID is the sign that the word could not be used, so a step never carries one from here.
GS::Guid parseGuid(const std::string& word) {
    const GS::Guid guid{std::string_view(word)};
    if (guid.IsNull()) {
        bad("not an element GUID: " + quote(word));
    }
    return guid;
}

// Counts arguments without the command word, both limits inclusive: "camera" with 6 to 8 arguments
// means 7 to 9 words. The list must not be empty, or the subtraction would wrap round;
// parseScenario skips blank lines before it calls a parser.
void expectCount(const Words& words, std::size_t min, std::size_t max, const char* usage) {
    const std::size_t args = words.size() - 1;
    if (args < min || args > max) {
        bad(std::string("usage: ") + usage);
    }
}

} // namespace parsing

namespace {

using namespace parsing;

// An angle in radians, or in degrees with the suffix "deg".
double parseAngle(const std::string& word, const char* what) {
    // Asking for more than three characters leaves a bare "deg" to parseNumber, which rejects it
    // by name. For "90deg" the number 90 becomes 90 * pi / 180, about 1.5708.
    if (word.size() > 3 && word.ends_with("deg")) {
        const double radians = parseNumber(word.substr(0, word.size() - 3), what) * std::numbers::pi / 180.0;
        // A finite number of degrees can still overflow, because the multiplication comes first:
        // 1e308 times pi exceeds the range of a double and stays infinite after the division.
        if (!std::isfinite(radians)) {
            bad(std::string(what) + ": out of range: " + quote(word));
        }
        return radians;
    }
    return parseNumber(word, what);
}

// Reads three consecutive words; the caller must have made sure that first + 2 exists. The braces
// evaluate from left to right, so the first bad coordinate is the one reported.
ModelerAPI::Vector parseVector(const Words& words, std::size_t first, const char* what) {
    return {parseNumber(words[first], what), parseNumber(words[first + 1], what),
            parseNumber(words[first + 2], what)};
}

ItemState parseState(const std::string& word) {
    static const std::map<std::string, ItemState> states = {{"enabled", ItemState::Enabled},
                                                            {"disabled", ItemState::Disabled},
                                                            {"checked", ItemState::Checked},
                                                            {"unchecked", ItemState::Unchecked}};
    // Names must match exactly, including lower case.
    const auto it = states.find(word);
    if (it == states.end()) {
        bad("expected enabled, disabled, checked or unchecked, not " + quote(word));
    }
    return it->second;
}

// The range fits std::int16_t, so the cast loses nothing. Zero is excluded because Responder
// treats an item of 0 as "find it by label".
std::int16_t parseItem(const std::string& word) {
    return std::int16_t(parseInteger(word, "item", 1, 32767));
}

// Each branch tests the word count together with the kind, so a known kind with too few or too
// many words falls through to the usage message.
StepAction parseAnswer(const Words& w) {
    const char* usage =
        "answer click N|\"text\" | type N \"text\" | close | cancel | file PATH | folder PATH | alert N";
    if (w.size() < 2) {
        bad(std::string("usage: ") + usage);
    }
    Answer answer;
    const std::string& kind = w[1];
    if (kind == "click" && w.size() == 3) {
        answer.kind = Answer::Kind::Click;
        // A word made only of digits is an item number, anything else a label: "3" clicks item 3,
        // "3D" the item with that text. A button whose label is all digits therefore has to be
        // addressed by its number.
        const bool numeric = !w[2].empty() && w[2].find_first_not_of("0123456789") == std::string::npos;
        if (numeric) {
            answer.item = parseItem(w[2]);
        } else {
            answer.text = w[2];
        }
    } else if (kind == "type" && w.size() == 4) {
        answer.kind = Answer::Kind::Type;
        answer.item = parseItem(w[2]);
        answer.text = w[3];
    } else if ((kind == "close" || kind == "cancel") && w.size() == 2) {
        answer.kind = kind == "close" ? Answer::Kind::Close : Answer::Kind::Cancel;
    } else if ((kind == "file" || kind == "folder") && w.size() == 3) {
        answer.kind = kind == "file" ? Answer::Kind::File : Answer::Kind::Folder;
        answer.text = w[2];
    } else if (kind == "alert" && w.size() == 3) {
        answer.kind = Answer::Kind::Alert;
        // The same range that Responder::Alert accepts. Whether the alert really has that button
        // is known only when it opens.
        answer.item = std::int16_t(parseInteger(w[2], "alert button", 1, 3));
    } else {
        bad(std::string("usage: ") + usage);
    }
    return step::AnswerNext{answer};
}

// Words 1 to 3 are the eye and 4 to 6 the target. The options are positional, so a field of view
// can only be given after a roll; those left out keep the values a new step::Camera has.
StepAction parseCamera(const Words& w) {
    expectCount(w, 6, 8, "camera EX EY EZ TX TY TZ [ROLL [FOV]]");
    step::Camera camera;
    camera.eye = parseVector(w, 1, "eye");
    camera.target = parseVector(w, 4, "target");
    if (w.size() > 7) {
        camera.roll = parseAngle(w[7], "roll");
    }
    if (w.size() > 8) {
        camera.fieldOfView = parseAngle(w[8], "field of view");
    }
    return camera;
}

StepAction parseCopy(const Words& w) {
    // copy GUID [DX DY DZ] [as GUID]
    step::Copy copy;
    std::size_t n = w.size();
    // The optional tail is cut off first by lowering n, so one length check covers all forms.
    // "copy G 1 2 3 as H" has 7 words: word 5 is "as", word 6 the GUID, and n becomes 5. "copy G
    // as H" goes from 4 to 2.
    if (n >= 4 && w[n - 2] == "as") {
        copy.as = parseGuid(w[n - 1]);
        n -= 2;
    }
    // What remains must be the command and GUID alone, or those two plus three offsets. From here
    // on n has to be used, not w.size(), which still counts the tail.
    if (n != 2 && n != 5) {
        bad("usage: copy GUID [DX DY DZ] [as GUID]");
    }
    copy.guid = parseGuid(w[1]);
    if (n == 5) {
        copy.delta = parseVector(w, 2, "offset");
    }
    return copy;
}

// The number of words selects the form: one argument asks about the palette itself, two ask about
// the state of one item.
StepAction parseExpectPalette(const Words& w) {
    expectCount(w, 1, 2,
                "expect-palette visible|hidden | expect-palette ITEM enabled|disabled|checked|unchecked");
    step::ExpectPalette expect;
    if (w.size() == 2) {
        if (w[1] != "visible" && w[1] != "hidden") {
            bad("expect-palette: expected visible or hidden");
        }
        expect.visible = w[1] == "visible";
    } else {
        expect.item = parseItem(w[1]);
        expect.state = parseState(w[2]);
    }
    return expect;
}

StepAction parseExpectDialog(const Words& w) {
    expectCount(w, 1, 2, "expect-dialog ID [\"text\"] | expect-dialog none");
    step::ExpectDialog expect;
    // Tested before the id is parsed, since "none" is not a number. The step is returned with
    // neither id nor text set, which is how it differs from the other form.
    if (w[1] == "none") {
        if (w.size() > 2) {
            bad("usage: expect-dialog none");
        }
        return expect;
    }
    expect.id = std::int16_t(parseInteger(w[1], "dialog id", 1, 32767));
    if (w.size() > 2) {
        expect.text = w[2];
    }
    return expect;
}

StepAction parseWindow(const Words& w) {
    expectCount(w, 1, 1, "window 3d|floorplan|section|detail|layout");
    static const std::map<std::string, API_WindowTypeID> kinds = {{"3d", APIWind_3DModelID},
                                                                  {"floorplan", APIWind_FloorPlanID},
                                                                  {"section", APIWind_SectionID},
                                                                  {"detail", APIWind_DetailID},
                                                                  {"layout", APIWind_LayoutID}};
    const auto it = kinds.find(w[1]);
    // The message lists the accepted names by hand, as does the usage text above; both have to be
    // kept in step with the map.
    if (it == kinds.end()) {
        bad("unknown window kind " + quote(w[1]) + " (3d, floorplan, section, detail, layout)");
    }
    return step::Window{it->second};
}

StepAction parseProject(const Words& w) {
    if (w.size() == 2 && w[1] == "untitled") {
        return step::ProjectUntitled{};
    }
    if (w.size() == 3 && w[1] == "save") {
        return step::ProjectSave{w[2]};
    }
    if (w.size() == 3 && w[1] == "team") {
        return step::ProjectTeam{w[2]};
    }
    // Reached when no form matched. No return follows because bad throws.
    bad("usage: project untitled | project save PATH | project team LOCATION");
}

using Parser = std::function<StepAction(const Words&)>;

// Declared ahead of its definition because of a cycle: parseInnerStep looks up the table, and the
// table contains the during-... parsers that call parseInnerStep.
const std::map<std::string, Parser>& parsers();

// Must name every command that wraps another step. One missing here would be accepted as an inner
// step, and waiting steps could then be nested.
bool isDuringCommand(const std::string& word) {
    return word == "during-progress" || word == "during-dialog" || word == "during-alert";
}

// The step of a during-... command: its words from words[2] on. `nested` says why another during-...
// cannot be that step.
std::shared_ptr<const Step> parseInnerStep(const Words& words, const std::string& command,
                                           const std::string& nested) {
    // Needs at least three words, which the three callers check first; otherwise front() would
    // read from an empty list.
    const Words innerWords(words.begin() + 2, words.end());
    const auto parser = parsers().find(innerWords.front());
    if (parser == parsers().end()) {
        bad(command + ": unknown command " + quote(innerWords.front()));
    }
    // Checked before the inner parser runs, so a nested during-... gets this explanation and not a
    // complaint about its own arguments.
    if (isDuringCommand(innerWords.front())) {
        bad(command + ": " + nested);
    }
    auto inner = std::make_shared<Step>();
    for (const std::string& word : innerWords) {
        // The source text is rebuilt from the split words, joined by single spaces, so it can
        // differ in spacing from the line as written.
        inner->source += (inner->source.empty() ? "" : " ") + word;
    }
    // An error thrown by the inner parser passes through to parseScenario and is reported with the
    // number of the enclosing line.
    inner->action = parser->second(innerWords);
    return inner;
}

// during-progress "PHASE" STEP...: the step runs when the add-on next starts that progress phase.
StepAction parseDuringProgress(const Words& words) {
    // Three words are the minimum: the command, the phase and at least the first word of the step.
    if (words.size() < 3) {
        bad("usage: during-progress \"PHASE\" STEP...");
    }
    return step::DuringProgress{
        words[1],
        parseInnerStep(words, "during-progress", "the step run during a phase cannot wait for another")};
}

// during-dialog ID STEP...: the step runs when a modal dialog ID next opens, before it is answered.
StepAction parseDuringDialog(const Words& words) {
    if (words.size() < 3) {
        bad("usage: during-dialog ID STEP...");
    }
    // The same range as for expect-dialog, so the cast to 16 bits keeps the value.
    const auto id = std::int16_t(parseInteger(words[1], "dialog id", 1, 32767));
    return step::DuringDialog{id,
                              parseInnerStep(words, "during-dialog",
                                             "the step run while a dialog is open cannot wait for another")};
}

// during-alert "TEXT" STEP...: the step runs when an alert mentioning TEXT next opens, before it is
// answered.
StepAction parseDuringAlert(const Words& words) {
    // The text is kept as written; whether it occurs in an alert is decided when one opens,
    // through DialogRecord::mentions.
    if (words.size() < 3) {
        bad("usage: during-alert \"TEXT\" STEP...");
    }
    return step::DuringAlert{
        words[1],
        parseInnerStep(words, "during-alert", "the step run while an alert is open cannot wait for another")};
}

// The single list of commands, used for whole lines and for the steps inside during-... alike, so
// an entry added here works in both places. It is built on the first call. Building it only stores
// the parsers and runs none, so the cycle with parseInnerStep causes no recursion.
const std::map<std::string, Parser>& parsers() {
    static const std::map<std::string, Parser> table = {
        {"menu",
         [](const Words& w) -> StepAction {
             expectCount(w, 1, 1, "menu LABEL|ID");
             return step::Menu{w[1]};
         }},
        {"palette",
         [](const Words& w) -> StepAction {
             // The branches return different step types, which is why the lambdas state StepAction
             // as their return type; deduction would fail here.
             if (w.size() == 3 && w[1] == "click") {
                 return step::PaletteClick{parseItem(w[2])};
             }
             if (w.size() == 2 && w[1] == "close") {
                 return step::PaletteClose{};
             }
             bad("usage: palette click ITEM | palette close");
         }},
        {"window", parseWindow},
        {"open",
         [](const Words& w) -> StepAction {
             expectCount(w, 0, 0, "open");
             return step::Open{};
         }},
        {"close",
         [](const Words& w) -> StepAction {
             expectCount(w, 0, 0, "close");
             return step::Close{};
         }},
        {"quit",
         [](const Words& w) -> StepAction {
             expectCount(w, 0, 0, "quit");
             return step::Quit{};
         }},
        {"project", parseProject},
        {"move",
         [](const Words& w) -> StepAction {
             expectCount(w, 4, 4, "move GUID DX DY DZ");
             return step::Move{parseGuid(w[1]), parseVector(w, 2, "offset")};
         }},
        {"copy", parseCopy},
        {"material-folder",
         [](const Words& w) -> StepAction {
             // The word count separates the two forms; without a new name the second member stays
             // empty.
             if (w.size() == 2) {
                 return step::MaterialFolder{w[1], std::nullopt};
             }
             if (w.size() == 4 && w[2] == "rename") {
                 return step::MaterialFolder{w[1], w[3]};
             }
             bad("usage: material-folder NAME | material-folder NAME rename NEWNAME");
         }},
        {"delete",
         [](const Words& w) -> StepAction {
             expectCount(w, 1, 1, "delete GUID");
             return step::Delete{parseGuid(w[1])};
         }},
        {"material",
         [](const Words& w) -> StepAction {
             // At least one word must follow the name, because everything from word 2 on is handed
             // to MaterialChange::parse as the property and its values.
             if (w.size() < 3) {
                 bad("usage: material NAME|@INDEX PROPERTY VALUES...");
             }
             return step::Material{w[1], MaterialChange::parse(Words(w.begin() + 2, w.end()))};
         }},
        {"camera", parseCamera},
        {"wait",
         [](const Words& w) -> StepAction {
             expectCount(w, 1, 1, "wait MILLISECONDS");
             // The upper limit of 3600000 milliseconds is one hour; zero is allowed.
             return step::Wait{std::chrono::milliseconds(parseInteger(w[1], "wait", 0, 3600000))};
         }},
        {"answer", parseAnswer},
        {"during-progress", parseDuringProgress},
        {"during-dialog", parseDuringDialog},
        {"during-alert", parseDuringAlert},
        {"cancel-progress",
         [](const Words& w) -> StepAction {
             // Without arguments the command means the same as "cancel-progress after 1".
             if (w.size() == 1) {
                 return step::CancelProgress{1};
             }
             if (w.size() == 3 && w[1] == "after") {
                 return step::CancelProgress{parseInteger(w[2], "cancel-progress after", 1, 1000000)};
             }
             bad("usage: cancel-progress [after N]");
         }},
        {"expect-menu",
         [](const Words& w) -> StepAction {
             expectCount(w, 2, 2, "expect-menu LABEL|ID enabled|disabled|checked|unchecked");
             return step::ExpectMenu{w[1], parseState(w[2])};
         }},
        {"expect-dialog", parseExpectDialog},
        {"expect-alert",
         [](const Words& w) -> StepAction {
             expectCount(w, 1, 1, "expect-alert \"text\"");
             return step::ExpectAlert{w[1]};
         }},
        {"expect-file",
         [](const Words& w) -> StepAction {
             expectCount(w, 1, 1, "expect-file PATH");
             // Shares its step type with expect-no-file; the flag alone says whether the file has
             // to exist. The two transcript expectations are built the same way.
             return step::ExpectFile{w[1], true};
         }},
        {"expect-no-file",
         [](const Words& w) -> StepAction {
             expectCount(w, 1, 1, "expect-no-file PATH");
             return step::ExpectFile{w[1], false};
         }},
        {"expect-palette", parseExpectPalette},
        {"expect-transcript",
         [](const Words& w) -> StepAction {
             expectCount(w, 1, 1, "expect-transcript \"text\"");
             return step::ExpectTranscript{w[1], true};
         }},
        {"expect-no-transcript",
         [](const Words& w) -> StepAction {
             expectCount(w, 1, 1, "expect-no-transcript \"text\"");
             return step::ExpectTranscript{w[1], false};
         }},
        {"echo",
         [](const Words& w) -> StepAction {
             expectCount(w, 1, 1, "echo \"text\"");
             return step::Echo{w[1]};
         }},
        {"renderer", parseRendererSet},
        {"expect-node", parseExpectNode},
        {"expect-nodes", parseExpectNodes},
        {"expect-pass", parseExpectPass},
        {"expect-no-pass", parseExpectNoPass},
        {"expect-passes", parseExpectPasses},
        {"expect-pass-thread", parseExpectPassThread},
        {"expect-sync-mode", parseExpectSyncMode},
        {"expect-render-path", parseExpectRenderPath},
        {"expect-file-text", parseExpectFileText},
        {"expect-archive", parseExpectArchive},
        {"services", parseServices},
        {"expect-request", parseExpectRequest},
        {"expect-no-request", parseExpectNoRequest},
        {"expect-opened", parseExpectOpened},
        {"snapshot",
         [](const Words& w) -> StepAction {
             expectCount(w, 1, 1, "snapshot FILE.png");
             return step::Snapshot{w[1]};
         }},
        {"expect-camera", parseExpectCamera},
        {"expect-camera-poses", parseExpectCameraPoses},
        {"expect-scene-sends", parseExpectSceneSends},
        {"expect-scenes", parseExpectScenes},
        {"expect-scene", parseExpectScene},
        {"expect-lights", parseExpectLights},
        {"expect-lights-file", parseExpectLightsFile},
        {"expect-view-observers", parseExpectViewObservers},
    };
    return table;
}

} // namespace

// Returns a complete scenario or throws, so a mistake in the last line is found before any step
// has been handed out to run.
Scenario parseScenario(std::string_view text, const std::string& name) {
    Scenario scenario;
    scenario.name = name;
    int lineNumber = 0;
    std::istringstream in{std::string(text)};
    std::string line;
    while (std::getline(in, line)) {
        // Counted before blank lines are skipped, so the number matches what an editor shows,
        // starting at 1.
        ++lineNumber;
        try {
            const std::vector<std::string> words = splitScenarioLine(line);
            if (words.empty()) {
                continue;
            }
            const auto parser = parsers().find(words.front());
            if (parser == parsers().end()) {
                // Thrown inside the try block like the parsers' own errors, so an unknown command
                // is also reported with its line.
                bad("unknown command " + quote(words.front()));
            }
            Step step;
            step.line = lineNumber;
            std::string_view source = trim(line);
            // getline splits at the newline only, so a file with Windows line ends leaves a
            // carriage return behind; one that is still there after trimming would end up in the
            // step's source.
            if (!source.empty() && source.back() == '\r') {
                source.remove_suffix(1);
            }
            // Copied into the step because the view points into line, which the next getline
            // overwrites.
            step.source = std::string(source);
            step.action = parser->second(words);
            scenario.steps.push_back(std::move(step));
        } catch (const std::invalid_argument& e) {
            // Only std::invalid_argument is translated; other exceptions leave this function
            // unchanged and without a line number.
            throw ScenarioError(name, lineNumber, e.what());
        }
    }
    return scenario;
}

// Reading and parsing fail differently: a file that cannot be read ends in a HostError, a bad line
// in the ScenarioError from parseScenario, which is called outside the try block.
Scenario loadScenario(const std::filesystem::path& file) {
    std::string text;
    try {
        // A FIFO or /dev/zero would block or never end.
        text = detail::readRegularFile(file, detail::kMaxScriptBytes, "the scenario");
    } catch (const std::runtime_error& e) {
        throw HostError(e.what());
    }
    // The path serves as the scenario's name, so it is what parse errors mention.
    return parseScenario(text, os::utf8Of(file));
}

} // namespace sim
