// Scenario scripts: parsing (with line numbers in errors), running them on a host with the fixture
// add-on, and the vexac-sim command line.

#include "addon/shell_test_support.hpp"
#include "host_test_support.hpp"
#include "support/TempFolder.hpp"

#include "scenario_test_support.hpp"
#include "sim/CommandLine.hpp"
#include "sim/Scenario.hpp"
#include "sim/ScenarioRunner.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include <pwd.h>
#include <unistd.h>

namespace {

using host_test::FixtureHost;

// Splitting comes before any command is recognised, so these rules hold for all steps alike.
TEST(HostScenario, SplitsLinesIntoWords) {
    struct Case {
        const char* line;
        std::vector<std::string> words;
    };
    ::setenv("VEXA_SIM_TEST_DIR", "/tmp/out dir", 1);
    // Inside quotes, \" and \n are escapes. A # starts a comment at the beginning of a word, but
    // within one it is text, as in x#y. The variable's value contains a space, and the word it is
    // put into still stays one word. Empty quotes give an empty word, while a blank or comment
    // line gives no words.
    const Case cases[] = {
        {"menu \"Start Vexa Render\"", {"menu", "Start Vexa Render"}},
        {"  echo \"say \\\"hi\\\"\\n\"  # a comment", {"echo", "say \"hi\"\n"}},
        {"expect-file ${VEXA_SIM_TEST_DIR}/a.vxa", {"expect-file", "/tmp/out dir/a.vxa"}},
        {"answer type 2 \"\"", {"answer", "type", "2", ""}},
        {"material @5 name x#y", {"material", "@5", "name", "x#y"}},
        {"# only a comment", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(sim::splitScenarioLine(c.line), c.words);
    }
}

// ${USER_CONFIG_FOLDER} is the host's own: the user's configuration folder as the system names it (here
// $XDG_CONFIG_HOME, else ~/.config, the user database's home when $HOME is not set, as the add-on finds
// it), never an environment variable of that name.
TEST(HostScenario, NamesTheUserConfigurationFolder) {
    // A variable of the same name is set on purpose, with a path that none of the checks expect.
    // Reading it by mistake would show at once.
    const shelltest::ScopedEnv sameName("USER_CONFIG_FOLDER", "/elsewhere");
    const shelltest::ScopedEnv home("HOME", "/home/j");
    {
        // The inner blocks limit this setting to one check each, while HOME stays set for both.
        // The space in the value must not split the quoted word.
        const shelltest::ScopedEnv config("XDG_CONFIG_HOME", "/tmp/config home");
        EXPECT_EQ(
            sim::splitScenarioLine("expect-file-text \"${USER_CONFIG_FOLDER}/VexaC/installation.cfg\" x"),
            (std::vector<std::string>{"expect-file-text", "/tmp/config home/VexaC/installation.cfg", "x"}));
    }
    {
        // std::nullopt takes the variable away altogether, so the folder has to be derived from
        // HOME: /home/j becomes /home/j/.config.
        const shelltest::ScopedEnv config("XDG_CONFIG_HOME", std::nullopt);
        EXPECT_EQ(sim::splitScenarioLine("${USER_CONFIG_FOLDER}"),
                  std::vector<std::string>{"/home/j/.config"});
    }
    const shelltest::ScopedEnv config("XDG_CONFIG_HOME", std::nullopt);
    // With both variables gone, the user database is the last source left.
    const shelltest::ScopedEnv noHome("HOME", std::nullopt);
    // getpwuid answers null for a user without an entry, so the pointer is checked before its home
    // folder is read.
    const passwd* user = getpwuid(getuid());
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(sim::splitScenarioLine("${USER_CONFIG_FOLDER}"),
              std::vector<std::string>{(std::filesystem::path(user->pw_dir) / ".config").string()});
}

TEST(HostScenario, ParsesEveryCommand) {
    const sim::Scenario scenario = sim::parseScenario(R"(# a scenario
menu "Start Vexa Render"
palette click 3
palette close
window floorplan
open
close
project save /tmp/Tower.pln
project team "teamwork://server/Tower"
project untitled
move A0000000-0000-4000-8000-000000000001 1 0 -2.5
copy A0000000-0000-4000-8000-000000000001 0 1 0 as B0000000-0000-4000-8000-000000000001
copy A0000000-0000-4000-8000-000000000001
delete A0000000-0000-4000-8000-000000000001
material Brick surface 1 0.5 0
camera 1 2 3 4 6 3 0 60deg
wait 250
answer click 1
answer file "/tmp/out.vxa"
cancel-progress after 4
expect-menu "Sync Once" disabled
expect-dialog 32611 "not been started"
expect-dialog none
expect-alert "successfully"
expect-file /tmp/out.vxa
expect-no-file /tmp/other.vxa
expect-palette visible
expect-palette 2 unchecked
expect-transcript "S_start"
echo "done"
during-progress "create materials" menu "Sync Once"
quit
)",
                                                      "all.txt");
    // The checks below use fixed indices up to 29, so a wrong number of steps must stop the test
    // here. A command added to the middle of the script shifts the indices after it.
    ASSERT_EQ(scenario.steps.size(), 31u);
    EXPECT_EQ(scenario.steps[0].line, 2);
    // The source is the line as it was written, with its quotes. Compare the inner step at the end
    // of this test.
    EXPECT_EQ(scenario.steps[0].source, "menu \"Start Vexa Render\"");
    EXPECT_EQ(std::get<sim::step::Menu>(scenario.steps[0].action).item, "Start Vexa Render");
    EXPECT_EQ(std::get<sim::step::Window>(scenario.steps[3].action).kind, APIWind_FloorPlanID);
    EXPECT_EQ(std::get<sim::step::ProjectTeam>(scenario.steps[7].action).location, "teamwork://server/Tower");
    // The third number of the offset is z, and it may be negative and have a fraction.
    EXPECT_EQ(std::get<sim::step::Move>(scenario.steps[9].action).delta.z, -2.5);
    const auto& copy = std::get<sim::step::Copy>(scenario.steps[10].action);
    EXPECT_EQ(copy.delta.y, 1.0);
    EXPECT_EQ(copy.as->ConvertToString(), "B0000000-0000-4000-8000-000000000001");
    // This copy gives neither an offset nor a GUID. The missing GUID stays unset and is not made
    // up by the parser.
    EXPECT_FALSE(std::get<sim::step::Copy>(scenario.steps[11].action).as);
    EXPECT_EQ(std::get<sim::step::Material>(scenario.steps[13].action).change.color.green, 0.5);
    const auto& camera = std::get<sim::step::Camera>(scenario.steps[14].action);
    // The first three numbers are the position and the next three the target, so the target's y is
    // the fifth number, 6.
    EXPECT_EQ(camera.target.y, 6.0);
    // The `deg` ending makes the parser convert: 60 degrees are pi / 3 = 1.0471975512 radians. The
    // comparison allows for rounding.
    EXPECT_NEAR(*camera.fieldOfView, 1.0471975512, 1e-9);
    EXPECT_EQ(std::get<sim::step::Wait>(scenario.steps[15].action).duration.count(), 250);
    EXPECT_EQ(std::get<sim::step::AnswerNext>(scenario.steps[17].action).answer.text, "/tmp/out.vxa");
    EXPECT_EQ(std::get<sim::step::CancelProgress>(scenario.steps[18].action).after, 4);
    EXPECT_EQ(std::get<sim::step::ExpectMenu>(scenario.steps[19].action).state, sim::ItemState::Disabled);
    EXPECT_EQ(*std::get<sim::step::ExpectDialog>(scenario.steps[20].action).text, "not been started");
    // `none` is held as a dialog expectation without an id.
    EXPECT_FALSE(std::get<sim::step::ExpectDialog>(scenario.steps[21].action).id);
    // `expect-file` and `expect-no-file` share one kind of step and differ in this flag.
    EXPECT_FALSE(std::get<sim::step::ExpectFile>(scenario.steps[24].action).exists);
    EXPECT_EQ(std::get<sim::step::ExpectPalette>(scenario.steps[26].action).item, 2);
    // The inner command is parsed into a full step of its own, so a mistake in it is found before
    // anything runs.
    const auto& during = std::get<sim::step::DuringProgress>(scenario.steps[29].action);
    EXPECT_EQ(during.phase, "create materials");
    EXPECT_EQ(std::get<sim::step::Menu>(during.inner->action).item, "Sync Once");
    // The inner source is put together again from the split words. That is why the quotes around
    // Sync Once are gone, unlike in the source of the first step.
    EXPECT_EQ(during.inner->source, "menu Sync Once");
}

// All of these are refused while parsing, so a script with a mistake on its last line does not run
// its first steps.
TEST(HostScenario, ReportsMistakesWithTheirLineNumber) {
    struct Case {
        const char* script;
        // Given as far as it matters: the usage texts, for example, are cut off after the name of
        // the command.
        const char* message;
    };
    const Case cases[] = {
        {"open\nfrobnicate now", "bad.txt:2: unknown command \"frobnicate\""},
        {"\n\nmenu", "bad.txt:3: usage: menu LABEL|ID"},
        {"window kitchen", "bad.txt:1: unknown window kind \"kitchen\""},
        {"move not-a-guid 1 2 3", "bad.txt:1: not an element GUID"},
        {"move A0000000-0000-4000-8000-000000000001 1 x 3", "bad.txt:1: offset: not a number: \"x\""},
        {"wait -5", "bad.txt:1: wait out of range"},
        {"echo \"unterminated", "bad.txt:1: unterminated quoted text"},
        {"answer click", "bad.txt:1: usage: answer"},
        {"answer alert 4", "bad.txt:1: alert button out of range"},
        {"expect-menu Export shiny", "bad.txt:1: expected enabled, disabled, checked or unchecked"},
        {"material Brick glow 1", "bad.txt:1: material: unknown property \"glow\""},
        {"material Brick surface 1 0", "bad.txt:1: material surface: expected 3 value(s)"},
        {"camera 1 2 3 4 5", "bad.txt:1: usage: camera"},
        {"copy A0000000-0000-4000-8000-000000000001 1 2", "bad.txt:1: usage: copy"},
        {"expect-file ${VEXA_SIM_SURELY_UNSET}",
         "bad.txt:1: the environment variable VEXA_SIM_SURELY_UNSET is not set"},
        {"renderer status 4", "bad.txt:1: usage: renderer set"},
        {"renderer set colour 4", "bad.txt:1: usage: renderer set"},
        {"renderer set connect", "bad.txt:1: renderer set connect: give at least one status code"},
        {"renderer set init 0 x", "bad.txt:1: init: not a whole number: \"x\""},
        {"renderer set delay 90000", "bad.txt:1: delay out of range"},
        {"expect-node A0000000-0000-4000-8000-0000000000A1 here", "bad.txt:1: expect-node: expected present"},
        {"expect-node A0000000-0000-4000-8000-0000000000A1 absent lists 1", "bad.txt:1: usage: expect-node"},
        {"expect-node A0000000-0000-4000-8000-0000000000A1 present triangles",
         "bad.txt:1: usage: expect-node"},
        {"expect-node A0000000-0000-4000-8000-0000000000A1 present corners 4",
         "bad.txt:1: usage: expect-node"},
        {"expect-node A0000000-0000-4000-8000-0000000000A1 present lists 1 lists 2",
         "bad.txt:1: usage: expect-node"},
        {"expect-node A0000000-0000-4000-8000-0000000000A1 present triangles -2",
         "bad.txt:1: expect-node out of range"},
        {"expect-node A0000000-0000-4000-8000-0000000000A1 present area -1",
         "bad.txt:1: expect-node: an area can't be negative: \"-1\""},
        {"expect-node A0000000-0000-4000-8000-0000000000A1 present area 2 area 2",
         "bad.txt:1: usage: expect-node"},
        {"expect-node A0000000-0000-4000-8000-0000000000A1 present area big",
         "bad.txt:1: expect-node area: not a number: \"big\""},
        {"expect-nodes -1", "bad.txt:1: expect-nodes out of range"},
        {"expect-pass", "bad.txt:1: usage: expect-pass"},
        {"expect-pass processed disconnect", "bad.txt:1: expect-pass: a comma must follow processed"},
        {"expect-pass node, processed", "bad.txt:1: expect-pass: node needs a GUID"},
        {"expect-pass material", "bad.txt:1: expect-pass: material needs a name"},
        {"expect-pass node brick", "bad.txt:1: not an element GUID: \"brick\""},
        {"expect-pass processed, sync", "bad.txt:1: expect-pass: unknown item \"sync\""},
        {"expect-pass-thread both AddMaterial", "bad.txt:1: usage: expect-pass-thread"},
        {"expect-pass-thread main SendScenes",
         "bad.txt:1: expect-pass-thread: \"SendScenes\" is not a call of a pass"},
        {"expect-file-text /tmp/a.txt", "bad.txt:1: usage: expect-file-text"},
        {"material-folder", "bad.txt:1: usage: material-folder"},
        {"material-folder A to B", "bad.txt:1: usage: material-folder"},
        {"during-progress \"create materials\"", "bad.txt:1: usage: during-progress"},
        {"during-progress phase frobnicate", "bad.txt:1: during-progress: unknown command \"frobnicate\""},
        {"during-progress a during-progress b open",
         "bad.txt:1: during-progress: the step run during a phase"},
        {"during-progress phase menu", "bad.txt:1: usage: menu LABEL|ID"},
        {"during-progress a during-alert b open", "bad.txt:1: during-progress: the step run during a phase"},
        {"during-dialog 32611", "bad.txt:1: usage: during-dialog ID STEP..."},
        {"during-dialog message echo x", "bad.txt:1: dialog id"},
        {"during-dialog 32611 during-dialog 32611 open",
         "bad.txt:1: during-dialog: the step run while a dialog is open cannot wait for another"},
        {"during-alert \"Notice\"", "bad.txt:1: usage: during-alert \"TEXT\" STEP..."},
        {"during-alert Notice frobnicate", "bad.txt:1: during-alert: unknown command \"frobnicate\""},
        {"during-alert Notice during-progress p open",
         "bad.txt:1: during-alert: the step run while an alert is open cannot wait for another"},
    };
    for (const Case& c : cases) {
        // The helper has to parse under the name bad.txt, because the expected messages begin with
        // it.
        scenario_test::expectRefused(c.script, c.message);
    }
}

TEST_F(FixtureHost, RunsAScenarioStepByStep) {
    start();
    // Answers are given before the command that opens the window, since the command does not
    // return until the window is closed. Dialogs are checked in the order they were shown: 32051
    // from `Edit Text`, then 32050, then none left. `Floor Only` needs the floor plan window in
    // front, so the window step has to come before it. The script has no step that pumps, so the
    // posted task must be run by the runner itself.
    const sim::Scenario scenario = sim::parseScenario(R"(
expect-menu "Toggle Check" disabled
menu "Enable Toggle"
menu "Toggle Check"
expect-menu "Toggle Check" checked
menu "Start Tracking"
move A0000000-0000-4000-8000-000000000001 0 0 1
answer type 2 "from the script"
answer click OK
menu "Edit Text"
expect-alert "text: from the script, accepted"
menu "Show Message"
expect-dialog 32051
expect-dialog 32050 "Hello"
expect-dialog none
menu "Post From Thread"
expect-alert "task ran on the main thread"
window floorplan
menu "Floor Only"
palette click 2
expect-palette 2 checked
palette close
expect-palette hidden
expect-transcript "element EndEvents"
expect-no-transcript "no host wrote this"
)",
                                                      "run.txt");
    sim::ScenarioRunner runner(*host);
    const sim::ScenarioResult result = runner.run(scenario);
    EXPECT_TRUE(result.passed) << result.message << "\n" << host->transcript().str();
    // Passing is not enough: the count shows that no step was skipped on the way.
    EXPECT_EQ(result.stepsRun, scenario.steps.size());
    const std::string journal = report();
    // This is the add-on's view of the `move` step: one change for the element, then the end of
    // the events.
    EXPECT_NE(journal.find("change A0000000-0000-4000-8000-000000000001;end;"), std::string::npos);
    EXPECT_NE(journal.find("floor only"), std::string::npos);
}

// The steps given for a window run once it is shown and before it is answered, all of them in order;
// a quit among them waits until the add-on's call has returned.
TEST_F(FixtureHost, StepsRunFromAnOpenDialogOrAlertBeforeItIsAnswered) {
    start();
    sim::ScenarioRunner runner(*host);
    // The first two steps wait for the same dialog, and both run when it opens. The third waits
    // for the alert that the second one causes. The last `during-dialog` comes after the first
    // dialog is over, so its quit belongs to the second showing.
    const sim::ScenarioResult result = runner.run(sim::parseScenario(R"(
during-dialog 32050 echo "first inside the message"
during-dialog 32050 menu Report
during-alert "Report" echo "inside the report"
menu "Show Message"
during-dialog 32050 quit
menu "Show Message"
expect-transcript "FreeData"
)",
                                                                     "modal.txt"));
    ASSERT_TRUE(result.passed) << result.message << "\n" << host->transcript().str();
    const sim::Transcript& lines = host->transcript();
    using sim::LineKind;
    // A line that is not found records a failure and gives index 0, so the remaining comparisons
    // still run and report what they see.
    const auto at = [&](LineKind kind, std::string_view text, std::size_t from = 0) {
        const std::optional<std::size_t> index = lines.find(kind, text, from);
        EXPECT_TRUE(index.has_value()) << text;
        return index.value_or(0);
    };
    const std::size_t shown = at(LineKind::Dialog, "32050 \"Fixture Message\"");
    // The number 2 is the line of the waiting step itself. It is 2 and not 1 because the raw text
    // starts with a line break.
    const std::size_t first = at(LineKind::Script, "2: while dialog 32050 is open: echo", shown);
    // `menu Report` ran while the dialog was open, so its alert falls between the showing of the
    // dialog and the answer to it.
    const std::size_t report = at(LineKind::Alert, "\"Report\"", first);
    EXPECT_LT(at(LineKind::Script, "inside the report", first), report) << "before the alert's answer";
    EXPECT_LT(report, at(LineKind::Dialog, "32050: click 1", shown)) << "the dialog answered afterwards";

    // The search starts after the report, otherwise it would find the first showing of the same
    // dialog again.
    const std::size_t second = at(LineKind::Dialog, "32050 \"Fixture Message\"", report);
    const std::size_t asked = at(LineKind::Host, "quit asked for while the add-on works", second);
    // Both searches start where the quit was asked for. The dialog must close before the add-on is
    // freed, since the dialog was opened by the add-on's own call.
    EXPECT_LT(at(LineKind::Dialog, "32050 closed", asked), at(LineKind::AddOn, "FreeData", asked))
        << "the add-on's call returned before it was unloaded";
}

TEST_F(FixtureHost, AFailedStepStopsTheScenario) {
    struct Case {
        const char* name;
        const char* script;
        // Counted from 1, blank lines included. 0 stands for a failure found after the last step,
        // which belongs to no single line.
        int line;
        const char* message;
    };
    const Case cases[] = {
        {"expectation", "menu \"Show Message\"\nexpect-dialog 32611\necho \"not reached\"", 2,
         "expected dialog 32611; dialogs shown: 32050 \"Fixture Message\""},
        {"disabled item", "\nmenu \"Toggle Check\"", 2, "is disabled"},
        {"error while the step ran", "menu \"Stuck Dialog\"", 1, "dialog 32052 still open"},
        {"unknown element", "delete D0000000-0000-4000-8000-000000000000", 1, "no element"},
        {"menu state", "expect-menu Report disabled", 1,
         "expected the menu item \"Report\" disabled, but it is enabled"},
        {"unused answers", "answer alert 1\nanswer click 2", 0, "answer(s) never used: alert 1, click 2"},
        {"transcript line present", "menu \"Show Message\"\nexpect-no-transcript \"Fixture Message\"", 2,
         "a transcript line mentions \"Fixture Message\""},
        {"phase never started", "during-progress \"no such phase\" echo \"too late\"", 0,
         "progress phase(s) never started: \"no such phase\""},
        {"window never opened",
         "during-dialog 32611 echo \"x\"\nduring-alert \"Nope\" echo \"y\"\nmenu Report", 0,
         "window(s) never opened: dialog 32611, alert \"Nope\""},
        {"failure while a dialog is open",
         "during-dialog 32050 expect-menu Report disabled\nmenu \"Show Message\"", 2,
         "while dialog 32050 is open: expected the menu item \"Report\" disabled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts a host of its own, so unused answers and waiting steps of one case
        // can't spoil the next.
        start();
        sim::ScenarioRunner runner(*host);
        const sim::ScenarioResult result = runner.run(sim::parseScenario(c.script, "fail.txt"));
        EXPECT_FALSE(result.passed);
        EXPECT_EQ(result.failedLine, c.line);
        EXPECT_NE(result.message.find(c.message), std::string::npos) << result.message;
        // Looks for the text of the `echo` placed after a failing step, which must not have run.
        EXPECT_FALSE(host->transcript().contains(sim::LineKind::Script, "not reached"));
        // The old host goes before the next case starts a new one in the same fixture.
        host.reset();
    }
}

// ---------------------------------------------------------------- the command line

class HostCommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        // The smallest scene that serves these tests: a project, one wall made of one box, and the
        // material Brick, which a script below changes by its name.
        scene = dir.write("project.json", R"({
  "project": {"path": "/projects/Cli.pln"},
  "materials": [{"name": "Brick"}],
  "elements": [{"guid": "A0000000-0000-4000-8000-000000000001", "type": "wall",
                "bodies": [{"box": {"min": [0, 0, 0], "max": [1, 1, 1], "material": "Brick"}}]}]
})");
    }

    // Writes the script over the previous one, so a test can run several in a row. The extra
    // arguments go after the standard ones, which lets a second `--addon` take the place of the
    // fixture's.
    int run(const std::string& script, std::vector<std::string> extra = {}) {
        const auto file = dir.write("script.txt", script);
        std::vector<std::string> args = {"--scene",      scene.string(),
                                         "--script",     file.string(),
                                         "--addon",      host_test::fixtureModule(),
                                         "--transcript", (dir.path() / "transcript.txt").string()};
        args.insert(args.end(), extra.begin(), extra.end());
        // Both streams are emptied first, so that a check sees the output of this run and not of
        // an earlier one.
        out.str({});
        err.str({});
        return sim::runCommandLine(args, out, err);
    }

    // Reads the file that the latest run wrote. If there is no such file, the text is empty.
    std::string transcript() const {
        std::ifstream in(dir.path() / "transcript.txt");
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    test_support::TempFolder dir;
    std::filesystem::path scene;
    std::ostringstream out, err;
};

TEST_F(HostCommandLine, APassingScenarioExitsWithZero) {
    // The same path is given as the answer to the file dialog and checked by the script, so the
    // check holds only if the add-on wrote where it was told to.
    const auto saved = dir.path() / "saved.fxt";
    EXPECT_EQ(
        run("menu \"Choose File\"\nexpect-file \"" + saved.string() + "\"\nmaterial Brick specular 0.5\n",
            {"--save-file", saved.string()}),
        0)
        << err.str() << out.str();
    EXPECT_NE(out.str().find("[script] 1: menu \"Choose File\""), std::string::npos);
    // The count covers the menu command, the file check and the material change.
    EXPECT_NE(out.str().find("[script] passed, 3 step(s)"), std::string::npos);
    // Freeing is not a step of the script: it shows that the run shuts the add-on down after the
    // last step.
    EXPECT_NE(transcript().find("[addon] FreeData -> 0"), std::string::npos) << transcript();
}

TEST_F(HostCommandLine, AFailingExpectExitsWithOne) {
    // `Floor Only` is disabled because the script does not bring a floor plan to the front. Exit
    // code 1 means that a scenario ran and failed, as opposed to 2 for one that could not start.
    EXPECT_EQ(run("echo \"start\"\nexpect-menu \"Floor Only\" enabled\necho \"after\"\n", {"--quiet"}), 1);
    // `--quiet` silences the normal output, but the reason for the failure still goes to the error
    // stream, with the script's name and line.
    EXPECT_NE(
        err.str().find("script.txt:2: expected the menu item \"Floor Only\" enabled, but it is disabled"),
        std::string::npos)
        << err.str();
    EXPECT_EQ(out.str(), ""); // quiet
    const std::string lines = transcript();
    // The step after the failed one left no trace, so the run stopped there.
    EXPECT_EQ(lines.find("after"), std::string::npos);
    EXPECT_NE(lines.find("[addon] FreeData -> 0"), std::string::npos) << "the add-on is still freed";
}

TEST_F(HostCommandLine, StartUpProblemsExitWithTwo) {
    // The first line is valid and the mistake is on the second. The output stays empty
    // nevertheless, because the whole script is parsed before the add-on is loaded.
    EXPECT_EQ(run("menu Report\nwindow attic\n"), 2);
    EXPECT_NE(err.str().find("script.txt:2: unknown window kind"), std::string::npos) << err.str();
    EXPECT_EQ(out.str(), ""); // nothing was loaded

    // An empty script is enough here: loading the add-on fails before steps matter. The path lies
    // in the test's own folder, where no such file was written.
    EXPECT_EQ(run("", {"--addon", (dir.path() / "missing.apx").string()}), 2);
    EXPECT_NE(err.str().find("cannot load the add-on"), std::string::npos) << err.str();

    // An add-on whose initialisation answers an error did not start: the run fails before any step.
    EXPECT_EQ(run("echo \"never\"\n", {"--empty-slot", "installMenuHandler"}), 2);
    // The add-on was found and loaded this time, but its Initialize did not succeed. The message
    // tells this apart from the failed load above.
    EXPECT_NE(err.str().find("the add-on did not start: Initialize answered"), std::string::npos)
        << err.str();
    // Looks for the script's only step, which must not have run.
    EXPECT_EQ(transcript().find("never"), std::string::npos);

    // Calls the command line directly, since run() always adds a scene. The missing option is
    // reported although the script named here was not written either.
    const std::vector<std::string> noScene = {"--script", "x.txt"};
    EXPECT_EQ(sim::runCommandLine(noScene, out, err), 2);
    // The streams were not emptied for this call, so the text is searched for among what the run
    // before it wrote. The earlier runs all had a scene and gave no cause for this message.
    EXPECT_NE(err.str().find("--scene is required"), std::string::npos);
}

} // namespace
