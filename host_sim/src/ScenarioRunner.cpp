/*
 * Runs a parsed scenario against the simulated host, one step at a time, and stops at the first
 * failure. `run` writes the step to the transcript, `execute` dispatches its action to the host or
 * to a check, and the host is then pumped. A step fails by throwing or by leaving an error line in
 * the transcript. Steps meant for the middle of a dialog, alert or progress phase are registered
 * as callbacks and come back through `execute` while another step is running. Cursors kept between
 * steps make expectations on dialogs, alerts and passes move forward through what happened. After
 * the last step, registered actions and answers that were never used also fail the run.
 */
#include "sim/ScenarioRunner.hpp"

#include "sim/os/Utf8Path.hpp"

#include "ArchiveChecks.hpp"
#include "InputChecks.hpp"
#include "RendererChecks.hpp"
#include "ServicesChecks.hpp"
#include "sim/RendererProbe.hpp"
#include "sim/Snapshot.hpp"
#include "sim/TextUtil.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

namespace sim {

namespace {

// expect-file-text compares whole files of a few kilobytes; a far larger one is a wrong path.
constexpr std::uintmax_t kMaxExpectedFileBytes = 64u << 20;

// Merges the call operators of several lambdas into one object, so that `std::visit` picks the
// handler by the action's type. An action type that no handler accepts is a compile error, not a
// step silently skipped.
template <class... Ts> struct Overloaded : Ts... { using Ts::operator()...; };
// Deduces the base types from the lambdas in the braces, whose types can't be written out.
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

// Names the expected state in failure messages; the actual state's name comes from `inState`.
std::string stateName(ItemState state) {
    switch (state) {
    case ItemState::Enabled:
        return "enabled";
    case ItemState::Disabled:
        return "disabled";
    case ItemState::Checked:
        return "checked";
    case ItemState::Unchecked:
        return "unchecked";
    }
    return {};
}

// Whether an item with these two properties is in `state`; `actual` receives its name.
bool inState(ItemState state, bool enabled, bool checked, std::string* actual) {
    switch (state) {
    case ItemState::Enabled:
    case ItemState::Disabled:
        *actual = enabled ? "enabled" : "disabled";
        // Only the property that `state` is about is compared. Expecting Disabled from an enabled
        // item sets `actual` to "enabled" and compares true with false, so the result is false.
        return enabled == (state == ItemState::Enabled);
    case ItemState::Checked:
    case ItemState::Unchecked:
        *actual = checked ? "checked" : "unchecked";
        return checked == (state == ItemState::Checked);
    }
    return false;
}

// Lists the titles of one kind of record from index `from` on, for failure messages. Modal dialogs
// also get their id, since scripts name them by it; with no matching record the text is "none", so
// the message never ends in a blank.
std::string describeRecords(const std::vector<DialogRecord>& records, std::size_t from,
                            DialogRecord::Kind kind) {
    std::string out;
    for (std::size_t i = from; i < records.size(); ++i) {
        if (records[i].kind != kind) {
            continue;
        }
        out += out.empty() ? "" : ", ";
        if (kind == DialogRecord::Kind::Modal) {
            out += std::to_string(records[i].id) + " ";
        }
        out += quote(records[i].title);
    }
    return out.empty() ? "none" : out;
}

} // namespace

// Returns at the first failing step, so the checks for leftovers below run only when every step
// passed. Those checks also return one at a time: unstarted phases hide unopened windows, which
// hide unused answers.
ScenarioResult ScenarioRunner::run(const Scenario& scenario) {
    ScenarioResult result;
    Transcript& lines = host.transcript();
    for (const Step& step : scenario.steps) {
        // Taken before the step's first line is added, so the search for errors below sees only
        // lines written during this step.
        const std::size_t mark = lines.size();
        lines.add(LineKind::Script, std::to_string(step.line) + ": " + step.source);
        std::string failure;
        // Pumping belongs to the step: an exception or an error line that comes out of it is
        // charged to the step that was just executed.
        try {
            execute(step);
            host.pump();
        } catch (const std::exception& e) {
            failure = e.what();
        }
        if (failure.empty()) {
            // Errors logged without a throw still fail the step, which is how a failure inside a
            // `fromEventLoop` callback gets here. An exception's message takes precedence, and of
            // several error lines only the first is reported.
            if (const std::vector<std::string> errors = lines.texts(LineKind::Error, mark); !errors.empty()) {
                failure = errors.front();
            }
        }
        // Counted before the failure is looked at, so the failing step is included: a failure in
        // the third step gives 3.
        ++result.stepsRun;
        if (!failure.empty()) {
            result.passed = false;
            result.failedLine = step.line;
            result.message = failure;
            lines.add(LineKind::Script, std::to_string(step.line) + ": FAILED: " + failure);
            return result;
        }
    }
    // An action waiting for a phase that never started means its inner step, perhaps an
    // expectation, never ran; passing would hide that. No `failedLine` is set here, as no single
    // executed step failed.
    if (const std::vector<std::string> phases = host.progressWindow().dropPhaseActions(); !phases.empty()) {
        std::string list;
        for (const std::string& phase : phases) {
            list += (list.empty() ? "" : ", ") + quote(phase);
        }
        result.passed = false;
        result.message = "progress phase(s) never started: " + list;
        lines.add(LineKind::Script, "FAILED: " + result.message);
        return result;
    }
    // The same rule for inner steps waiting for a dialog or an alert that never opened.
    if (const std::vector<std::string> windows = host.responder().dropOpenActions(); !windows.empty()) {
        std::string list;
        for (const std::string& window : windows) {
            list += (list.empty() ? "" : ", ") + window;
        }
        result.passed = false;
        result.message = "window(s) never opened: " + list;
        lines.add(LineKind::Script, "FAILED: " + result.message);
        return result;
    }
    // An answer nobody asked for means the expected dialog or alert didn't consume it, so the
    // script and the add-on disagree.
    if (const std::vector<Answer> unused = host.responder().dropAnswers(); !unused.empty()) {
        std::string list;
        for (const Answer& answer : unused) {
            list += (list.empty() ? "" : ", ") + answer.describe();
        }
        result.passed = false;
        result.message = "answer(s) never used: " + list;
        lines.add(LineKind::Script, "FAILED: " + result.message);
        return result;
    }
    lines.add(LineKind::Script, "passed, " + std::to_string(result.stepsRun) + " step(s)");
    return result;
}

std::function<void()> ScenarioRunner::fromEventLoop(int line, std::string when,
                                                    std::shared_ptr<const Step> inner) {
    // Runs inside the add-on's request: nothing may be thrown back into the add-on.
    return [this, line, when = std::move(when), inner = std::move(inner)] {
        Transcript& lines = host.transcript();
        lines.add(LineKind::Script, std::to_string(line) + ": " + when + ": " + inner->source);
        try {
            execute(*inner);
        } catch (const std::exception& e) {
            lines.add(LineKind::Error, when + ": " + std::string(e.what()));
        }
    };
}

// Carries out one action, for steps of the scenario and for inner steps alike. Handlers report a
// failed expectation by throwing, and the caller decides what becomes of it: `run` ends the
// scenario, a callback logs an error. `current` is the step being executed, so nested
// registrations use the inner step's own line number.
void ScenarioRunner::execute(const Step& current) {
    std::visit(
        Overloaded{
            [&](const step::Menu& s) { host.runMenuCommand(s.item); },
            [&](const step::PaletteClick& s) { host.clickPaletteItem(s.item); },
            [&](const step::PaletteClose&) { host.closePalette(); },
            [&](const step::Window& s) { host.switchWindow(s.kind); },
            [&](const step::Open&) { host.openProject(); },
            [&](const step::Close&) { host.closeProject(); },
            // From an event loop inside the add-on's call the host itself waits for the call to return.
            [&](const step::Quit&) { host.quit(); },
            [&](const step::ProjectUntitled&) { host.setProjectUntitled(); },
            [&](const step::ProjectSave& s) { host.saveProject(s.path); },
            [&](const step::ProjectTeam& s) { host.setTeamProject(s.location); },
            [&](const step::Move& s) { host.moveElement(s.guid, s.delta); },
            [&](const step::Copy& s) { host.copyElement(s.guid, s.delta, s.as); },
            [&](const step::Delete& s) { host.deleteElement(s.guid); },
            [&](const step::Material& s) { host.changeMaterial(s.name, s.change); },
            [&](const step::MaterialFolder& s) {
                // With a new name the folder is renamed; without one it is created.
                if (s.newName) {
                    host.renameMaterialFolder(s.name, *s.newName);
                } else {
                    host.createMaterialFolder(s.name);
                }
            },
            [&](const step::Camera& s) {
                // Roll and field of view are optional in the script and keep their present values
                // when left out. With a field of view of 60, a step giving only eye and target
                // still moves to a camera with 60.
                const Modeler::Camera old = host.camera();
                host.moveCamera(Modeler::Camera(s.eye, s.target, s.roll.value_or(old.GetRollAngle()),
                                                s.fieldOfView.value_or(old.GetFieldOfView())));
            },
            [&](const step::Wait& s) { host.pumpFor(s.duration); },
            [&](const step::AnswerNext& s) { host.answer(s.answer); },
            [&](const step::CancelProgress& s) { host.cancelProgress(s.after); },
            [&](const step::DuringProgress& s) {
                // Only registers the inner step; it runs when the phase starts. The registration
                // therefore has to come before the step that starts the operation.
                host.progressWindow().whenPhaseStarts(
                    s.phase, fromEventLoop(current.line, "during the phase", s.inner));
            },
            [&](const step::DuringDialog& s) {
                // Registered by dialog id, and like the phase action it must precede the step that
                // opens the dialog.
                host.responder().whenDialogOpens(
                    s.id, fromEventLoop(current.line, "while dialog " + std::to_string(s.id) + " is open",
                                        s.inner));
            },
            [&](const step::DuringAlert& s) {
                // Alerts are matched by text, not by id as dialogs are.
                host.responder().whenAlertOpens(
                    s.text,
                    fromEventLoop(current.line, "while the alert " + quote(s.text) + " is open", s.inner));
            },
            [&](const step::ExpectMenu& s) {
                // The enabled state is asked of the host, while the check mark is read from the
                // item itself.
                const MenuItem item = host.menuItem(s.item);
                std::string actual;
                if (!inState(s.state, host.isMenuItemEnabled(item), item.checked(), &actual)) {
                    throw HostError("expected the menu item " + quote(item.parsed.label) + " " +
                                    stateName(s.state) + ", but it is " + actual);
                }
            },
            [&](const step::ExpectDialog& s) {
                // Dialogs and alerts share one list of records, each with its own cursor, so
                // checking one kind doesn't use up the other. With modal 5, an alert and modal 7
                // recorded, expecting 7 moves the dialog cursor from 0 to 3; expecting 5
                // afterwards fails, but the alert can still be found.
                const std::vector<DialogRecord> records = host.responder().records();
                // Without an id the step demands that no modal dialog was shown since the last
                // match. Alerts in that range don't count.
                if (!s.id) {
                    for (std::size_t i = dialogCursor; i < records.size(); ++i) {
                        if (records[i].kind == DialogRecord::Kind::Modal) {
                            throw HostError(
                                "expected no dialog, but these were shown: " +
                                describeRecords(records, dialogCursor, DialogRecord::Kind::Modal));
                        }
                    }
                    dialogCursor = records.size();
                    return;
                }
                for (std::size_t i = dialogCursor; i < records.size(); ++i) {
                    // Dialogs that don't match are passed over, so a script need not mention each
                    // one, but a match puts those before it out of reach of later steps. The
                    // optional text narrows the match when the same id was shown more than once.
                    if (records[i].kind == DialogRecord::Kind::Modal && records[i].id == *s.id &&
                        (!s.text || records[i].mentions(*s.text))) {
                        dialogCursor = i + 1;
                        return;
                    }
                }
                // The cursor is left where it was, so the message lists just the dialogs that this
                // step could have matched.
                throw HostError(
                    "expected dialog " + std::to_string(*s.id) + (s.text ? " with " + quote(*s.text) : "") +
                    "; dialogs shown: " + describeRecords(records, dialogCursor, DialogRecord::Kind::Modal));
            },
            [&](const step::ExpectAlert& s) {
                // The forward search used for dialogs, with the alert cursor. An alert matched
                // once isn't matched again, so two equal alerts can be expected by two steps.
                const std::vector<DialogRecord> records = host.responder().records();
                for (std::size_t i = alertCursor; i < records.size(); ++i) {
                    if (records[i].kind == DialogRecord::Kind::Alert && records[i].mentions(s.text)) {
                        alertCursor = i + 1;
                        return;
                    }
                }
                throw HostError("expected an alert with " + quote(s.text) + "; alerts shown: " +
                                describeRecords(records, alertCursor, DialogRecord::Kind::Alert));
            },
            [&](const step::ExpectFile& s) {
                // The overload with an error code doesn't throw for a path that can't be examined;
                // it returns false, so such a path counts as absent. A directory counts as
                // existing.
                std::error_code error;
                const bool exists = std::filesystem::exists(sim::os::pathFromUtf8(s.path), error);
                if (exists != s.exists) {
                    throw HostError(s.exists
                                        ? "expected the file " + quote(s.path) + ", but it does not exist"
                                        : "expected no file " + quote(s.path) + ", but it exists");
                }
            },
            [&](const step::ExpectPalette& s) {
                const std::vector<DG::Palette*> palettes = host.visiblePalettes();
                if (!s.item) {
                    // Equality is the mismatch here: no palettes while one is expected, or some
                    // while none is.
                    if (palettes.empty() == s.visible) {
                        throw HostError(s.visible ? "expected a palette to be shown, but none is"
                                                  : "expected no palette to be shown, but one is");
                    }
                    return;
                }
                // Must precede `back()`, which is undefined on an empty vector. With several
                // palettes visible, the last one in the list is checked.
                if (palettes.empty()) {
                    throw HostError("expected palette item " + std::to_string(*s.item) +
                                    ", but no palette is shown");
                }
                const DG::Item* item = palettes.back()->GetItem(*s.item);
                if (item == nullptr) {
                    throw HostError("the palette has no item " + std::to_string(*s.item));
                }
                const auto* check = dynamic_cast<const DG::PushCheck*>(item);
                // Any item can be tested for enabled or disabled, but only a push-check has a
                // checked state. Without this test another kind of item would pass as "unchecked",
                // because the call below supplies false for it. A step that names an item must
                // also carry a state, as `state` is dereferenced here.
                if (check == nullptr &&
                    (*s.state == ItemState::Checked || *s.state == ItemState::Unchecked)) {
                    throw HostError("palette item " + std::to_string(*s.item) + " is not a push-check");
                }
                std::string actual;
                if (!inState(*s.state, item->IsEnabled(), check != nullptr && check->IsChecked(), &actual)) {
                    throw HostError("expected palette item " + std::to_string(*s.item) + " " +
                                    stateName(*s.state) + ", but it is " + actual);
                }
            },
            [&](const step::ExpectTranscript& s) {
                // Script lines are skipped because `run` writes each step's source there, and this
                // step's own text would otherwise match itself. The search covers the whole
                // transcript, not just the lines since the last step.
                for (const TranscriptLine& line : host.transcript().lines()) {
                    if (line.kind != LineKind::Script && line.text.find(s.text) != std::string::npos) {
                        if (s.present) {
                            return;
                        }
                        throw HostError("a transcript line mentions " + quote(s.text) + ": " + line.text);
                    }
                }
                if (s.present) {
                    throw HostError("no transcript line mentions " + quote(s.text));
                }
            },
            [&](const step::Echo& s) { host.transcript().add(LineKind::Script, s.text); },
            [&](const step::RendererSet& s) { RendererProbe::configure(s.keysJson); },
            [&](const step::Snapshot& s) { snapshotRendererPreview(host, sim::os::pathFromUtf8(s.path)); },
            [&](const step::ExpectNode& s) { renderer_checks::expectNode(s); },
            [&](const step::ExpectNodes& s) { renderer_checks::expectNodeCount(s.count); },
            [&](const step::ExpectPass& s) { passCursor = renderer_checks::expectPass(s.items, passCursor); },
            [&](const step::ExpectNoPass&) { renderer_checks::expectPassCount(0, passCursor); },
            [&](const step::ExpectPasses& s) {
                // The cast relies on the parser having refused negative counts. The cursor is the
                // one returned by the last successful `expect-pass`.
                renderer_checks::expectPassCount(static_cast<std::size_t>(s.count), passCursor);
            },
            [&](const step::ExpectPassThread& s) {
                renderer_checks::expectPassThreads(s.mainThread, s.calls);
            },
            [&](const step::ExpectSyncMode& s) { renderer_checks::expectSyncMode(s.mode); },
            [&](const step::ExpectRenderPath& s) { renderer_checks::expectRenderPath(s.path); },
            [&](const step::ExpectFileText& s) {
                std::string text;
                try {
                    // Only a regular file: a FIFO would block the host, /dev/zero never end.
                    text = detail::readRegularFile(sim::os::pathFromUtf8(s.path), kMaxExpectedFileBytes,
                                                   "the file");
                } catch (const std::runtime_error& e) {
                    // A read failure is rethrown with the path and the expected text, which the
                    // reader's own message may not give.
                    throw HostError("expected the file " + quote(s.path) + " to hold " + quote(s.text) +
                                    ", but it cannot be read: " + e.what());
                }
                // The whole content must be equal, byte for byte, so a final newline in the file
                // has to be in the script's text too.
                if (text != s.text) {
                    // Caps the quoted content so that a large file doesn't flood the transcript. A
                    // file of 1000 bytes shows its first 400, followed by its full size; one of
                    // exactly 400 is shown whole.
                    constexpr std::size_t shown = 400;
                    throw HostError(
                        "expected the file " + quote(s.path) + " to hold " + quote(s.text) +
                        ", but it holds " + quote(text.substr(0, shown)) +
                        (text.size() > shown ? " ... (" + std::to_string(text.size()) + " bytes)" : ""));
                }
            },
            [&](const step::ExpectArchive& s) { archive_checks::expectArchiveEntries(s.path, s.entries); },
            [&](const step::ServicesUpdate& s) {
                // The runner can work without fake services, so the pointer is tested before it is
                // used; the two services checks below receive it as it is.
                if (services == nullptr) {
                    throw HostError("no fake services run");
                }
                services->setUpdateAnswer(UpdateAnswer{s.status, s.body, s.delay});
            },
            [&](const step::ExpectRequest& s) { services_checks::expectRequest(services, s); },
            [&](const step::ExpectOpened& s) { services_checks::expectOpened(services, s); },
            [&](const step::ExpectCamera& s) { renderer_checks::expectCamera(s.pose, s.fov); },
            [&](const step::ExpectCameraPoses& s) { renderer_checks::expectCameraPoseCount(s.count); },
            [&](const step::ExpectSceneSends& s) { renderer_checks::expectSceneSendCount(s.count); },
            [&](const step::ExpectScenes& s) { renderer_checks::expectScenes(s.names); },
            [&](const step::ExpectScene& s) { renderer_checks::expectScene(s.name, s.pose, s.fov); },
            [&](const step::ExpectLights& s) { renderer_checks::expectLights(s.text); },
            [&](const step::ExpectLightsFile& s) { renderer_checks::expectLightsFile(s.path); },
            [&](const step::ExpectViewObservers& s) {
                // Compares the number attached at this moment, so the result depends on where the
                // step stands in the script.
                const std::size_t actual = host.cameraObserverCount();
                if (actual != static_cast<std::size_t>(s.count)) {
                    throw HostError("expected " + std::to_string(s.count) +
                                    " observer(s) of the 3D view, but " + std::to_string(actual) +
                                    " are attached");
                }
            },
        },
        current.action);
}

} // namespace sim
