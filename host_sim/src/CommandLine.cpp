#include "sim/CommandLine.hpp"

#include "AddOnPreload.hpp"
#include "InputChecks.hpp"

#include "sim/FakeServices.hpp"
#include "sim/Host.hpp"
#include "sim/RendererProbe.hpp"
#include "sim/Scenario.hpp"
#include "sim/ScenarioRunner.hpp"
#include "sim/Snapshot.hpp"
#include "sim/os/Environment.hpp"
#include "sim/os/Process.hpp"
#include "sim/os/TempFolder.hpp"
#include "sim/os/Utf8Path.hpp"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sim {

namespace {

namespace fs = std::filesystem;

// 1 << 20 is 1,048,576 bytes (1 MiB), the limit checkRendererConfig passes when it reads the file.
constexpr std::uintmax_t kMaxRendererConfigBytes = 1u << 20;

constexpr const char* usage =
    "usage: vexac-sim --scene FILE [--script FILE|-] [options]\n"
    "  --scene FILE            the project: a JSON scene or any file assimp imports\n"
    "  --script FILE           the scenario to play (\"-\": read it from standard input)\n"
    "  --addon PATH            the add-on module (default: VexaSync/VexaC/vexac_28_en.apx beside vexac-sim)\n"
    "  --renderer-config FILE  exported as VEXA_STANDIN_CONFIG for the renderer stand-in\n"
    "  --save-file PATH        default answer of save-file choosers (default: cancel)\n"
    "  --folder PATH           default answer of folder choosers (default: cancel)\n"
    "  --no-open               start without an open project (the script opens it)\n"
    "  --transcript FILE       also write the transcript to FILE\n"
    "  --empty-slot NAME       leave a slot of the host's function table empty (repeatable)\n"
    "  --no-strict             take the add-on's host calls from any thread (default: main thread only)\n"
    "  --fake-services         start recording fake web services on 127.0.0.1 and point the add-on at them\n"
    "                          (also when the script has a \"services\" line)\n"
    "  --preview               serve the renderer stand-in's 3D preview on 127.0.0.1 (the address is "
    "printed)\n"
    "  --snapshot FILE         at the end of the run, save the preview's picture as FILE (PNG; implies "
    "--preview)\n"
    "  --quiet                 print only the outcome\n";

// The parsed flags. An empty optional means the flag was not given; the initial values of the
// booleans are the behaviour without flags.
struct Arguments {
    fs::path scene;
    std::optional<std::string> script;
    std::optional<fs::path> addOn;
    std::optional<fs::path> rendererConfig;
    std::optional<fs::path> saveFile;
    std::optional<fs::path> folder;
    std::optional<fs::path> transcript;
    std::optional<fs::path> snapshot;
    std::vector<std::string> emptySlots;
    bool preview = false;
    bool open = true;
    bool quiet = false;
    bool strict = true;
    bool fakeServices = false;
};

std::optional<Arguments> parseArguments(const std::vector<std::string>& argv, std::ostream& err, bool* help) {
    Arguments args;
    bool haveScene = false;
    const std::size_t argc = argv.size();
    for (std::size_t i = 0; i < argc; ++i) {
        const std::string& flag = argv[i];
        const auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc) {
                err << "vexac-sim: " << flag << " needs a value\n";
                return std::nullopt;
            }
            return argv[++i];
        };
        std::optional<std::string> v;
        if (flag == "--no-open") {
            args.open = false;
        } else if (flag == "--no-strict") {
            args.strict = false;
        } else if (flag == "--fake-services") {
            args.fakeServices = true;
        } else if (flag == "--quiet") {
            args.quiet = true;
        } else if (flag == "--preview") {
            args.preview = true;
        } else if (flag == "--help" || flag == "-h") {
            *help = true;
            return std::nullopt;
        } else if (flag == "--scene" || flag == "--script" || flag == "--addon" ||
                   flag == "--renderer-config" || flag == "--save-file" || flag == "--folder" ||
                   flag == "--transcript" || flag == "--empty-slot" || flag == "--snapshot") {
            if (!(v = value())) {
                return std::nullopt;
            }
            if (flag == "--scene") {
                args.scene = os::pathFromUtf8(*v);
                haveScene = true;
            } else if (flag == "--script") {
                args.script = *v;
            } else if (flag == "--addon") {
                args.addOn = os::pathFromUtf8(*v);
            } else if (flag == "--renderer-config") {
                args.rendererConfig = os::pathFromUtf8(*v);
            } else if (flag == "--save-file") {
                args.saveFile = os::pathFromUtf8(*v);
            } else if (flag == "--folder") {
                args.folder = os::pathFromUtf8(*v);
            } else if (flag == "--transcript") {
                args.transcript = os::pathFromUtf8(*v);
            } else if (flag == "--snapshot") {
                args.snapshot = os::pathFromUtf8(*v);
                args.preview = true;
            } else {
                args.emptySlots.push_back(*v);
            }
        } else {
            err << "vexac-sim: unknown argument " << flag << '\n';
            return std::nullopt;
        }
    }
    if (!haveScene) {
        err << "vexac-sim: --scene is required\n";
        return std::nullopt;
    }
    return args;
}

fs::path defaultAddOnPath() {
    const fs::path self = os::executablePath();
    return (self.empty() ? fs::current_path() : self.parent_path()) / "VexaSync" / "VexaC" /
           "vexac_28_en.apx";
}

Scenario readScenario(const std::optional<std::string>& script) {
    if (!script) {
        return Scenario{"(no script)", {}};
    }
    if (*script == "-") {
        return parseScenario(
            detail::readStreamCapped(std::cin, detail::kMaxScriptBytes, "the scenario on <stdin>"),
            "<stdin>");
    }
    return loadScenario(os::pathFromUtf8(*script));
}

// Why the add-on did not start properly: an entry point that answered an error, or an error the host
// wrote while loading it (an entry point that threw, for example). Empty when it started.
std::string startFailure(const EntryPointResults& entries, const std::vector<std::string>& errors) {
    // An absent result counts as no failure; such a start is judged by the error lines alone.
    const auto failed = [](const std::optional<GSErrCode>& result) { return result && *result != NoError; };
    if (failed(entries.registerInterface)) {
        return "RegisterAddOnInterface answered " + std::to_string(*entries.registerInterface);
    }
    if (failed(entries.initialize)) {
        return "Initialize answered " + std::to_string(*entries.initialize);
    }
    return errors.empty() ? std::string() : errors.front();
}

// The renderer stand-in reads its configuration whenever the add-on calls it and keeps the defaults when
// it cannot; a file named on the command line must be usable from the start.
void checkRendererConfig(const fs::path& file) {
    const std::string what = "renderer configuration";
    const std::string text = detail::readRegularFile(file, kMaxRendererConfigBytes, what);
    const nlohmann::json document = detail::parseJsonDocument(text, what + " " + os::utf8Of(file), false);
    if (!document.is_object()) {
        throw std::runtime_error(what + " " + os::utf8Of(file) + ": must be a JSON object");
    }
}

// The stand-in judges the configuration's keys and values when the add-on calls it. A problem it found
// means the scenario ran on settings the user did not ask for: the run fails. Empty when it found none
// (or was never loaded).
std::string rendererConfigProblem() {
    if (!RendererProbe::loaded()) {
        return {};
    }
    const nlohmann::json state = nlohmann::json::parse(RendererProbe::stateJson());
    const auto error = state.find("configError");
    if (error == state.end() || !error->is_object()) {
        return {};
    }
    // value() falls back to an empty text when a key is absent, so a partial error record still
    // yields a message.
    return "renderer configuration " + error->value("file", std::string()) + ": " +
           error->value("message", std::string());
}

// The fake services, when asked for, with the update answer of the script's first "services update"
// line (the add-on asks once, while it loads). The add-on reads their addresses from the services file
// named by VEXAC_SERVICES and opens web addresses through the recording opener first on PATH.
// The fake services' files go to the scenario runner's scratch folder, else to a private folder of the
// run's own (`scratchFolder`), removed when the run ends.
std::unique_ptr<FakeServices> startFakeServices(const Arguments& args, const Scenario& scenario,
                                                std::optional<os::TempFolder>& scratchFolder) {
    std::optional<UpdateAnswer> answer;
    for (const Step& step : scenario.steps) {
        if (const auto* update = std::get_if<step::ServicesUpdate>(&step.action)) {
            answer = UpdateAnswer{update->status, update->body, update->delay};
            break;
        }
    }
    if (!answer && !args.fakeServices) {
        return nullptr;
    }
    fs::path folder;
    if (const std::optional<std::string> scratch = os::environmentVariable("SCENARIO_TMP");
        scratch && !scratch->empty()) {
        folder = os::pathFromUtf8(*scratch) / "services";
    } else {
        scratchFolder = os::TempFolder::create("vexac-sim-services-");
        if (!scratchFolder) {
            throw std::runtime_error("cannot create a folder for the fake services in " +
                                     os::utf8Of(os::systemTempFolder()));
        }
        folder = scratchFolder->path();
    }
    auto services = std::make_unique<FakeServices>(folder, answer.value_or(UpdateAnswer{}));
    os::setEnvironmentVariable("VEXAC_SERVICES", os::utf8Of(services->servicesFile()));
    const std::optional<std::string> path = os::environmentVariable("PATH");
    const std::string searchPath = os::utf8Of(services->openerFolder()) +
                                   (path && !path->empty() ? os::kPathListSeparator + *path : std::string());
    os::setEnvironmentVariable("PATH", searchPath);
    return services;
}

// The host's load of the module, after which the helper's hold on it goes whatever the outcome: a module
// that fails to start is unloaded by the host's quit.
void loadAddOn(Host& host, const fs::path& module, AddOnPreload& preload) {
    preload.wait();
    try {
        host.load(module);
    } catch (...) {
        preload.release();
        throw;
    }
    preload.release();
}

int run(const Arguments& args, std::ostream& out, std::ostream& err, bool outIsTerminal) {
    // The script and the files named are checked first: a mistake is reported before anything is loaded.
    const Scenario scenario = readScenario(args.script);
    if (args.transcript) {
        detail::requireWritableFile(*args.transcript, "transcript file");
    }
    std::optional<os::TempFolder> servicesScratch;
    const std::unique_ptr<FakeServices> services = startFakeServices(args, scenario, servicesScratch);
    if (args.rendererConfig) {
        checkRendererConfig(*args.rendererConfig);
        os::setEnvironmentVariable("VEXA_STANDIN_CONFIG", os::utf8Of(fs::absolute(*args.rendererConfig)));
    }
    HostOptions options;
    options.echo = args.quiet ? nullptr : &out;
    options.terminal = !args.quiet && outIsTerminal;
    options.saveFile = args.saveFile;
    options.folder = args.folder;
    options.emptySlots = args.emptySlots;
    options.strict = args.strict;
    // Started once the environment the add-on reads is set: the module's libraries start up as it maps.
    const fs::path addOn = args.addOn.value_or(defaultAddOnPath());
    AddOnPreload preload(addOn);
    Host host(loadScene(args.scene), options);
    if (services) {
        host.transcript().add(LineKind::Host, "fake services at " + services->baseAddress() +
                                                  ", requests in " + os::utf8Of(services->requestLog()));
    }

    // A transcript that cannot be written fails the run: whoever asked for it relies on it.
    bool transcriptWritten = true;
    const auto writeTranscript = [&] {
        if (args.transcript) {
            try {
                detail::writeRegularFile(*args.transcript, host.transcript().str(), "transcript file");
            } catch (const std::runtime_error& e) {
                err << "vexac-sim: " << e.what() << '\n';
                transcriptWritten = false;
            }
        }
    };
    try {
        if (args.preview) {
            // Before the add-on loads, so its first pass is shown; the address is printed when it runs.
            RendererProbe::configure(R"({"preview": true})");
        }
        const std::size_t mark = host.transcript().size();
        loadAddOn(host, addOn, preload);
        const std::string failure =
            startFailure(host.entryPoints(), host.transcript().texts(LineKind::Error, mark));
        if (!failure.empty()) {
            err << "vexac-sim: the add-on did not start: " << failure << '\n';
            host.quit();
            writeTranscript();
            return 2;
        }
        if (args.open) {
            host.openProject();
        }
    } catch (const std::exception& e) {
        err << "vexac-sim: " << e.what() << '\n';
        writeTranscript();
        return 2;
    }

    ScenarioRunner runner(host);
    runner.setServices(services.get());
    ScenarioResult result = runner.run(scenario);
    // Asked before quitting: unloading the add-on may unload the stand-in too.
    const std::string configProblem = args.rendererConfig ? rendererConfigProblem() : std::string();
    if (args.snapshot && result.passed) {
        try {
            snapshotRendererPreview(host, *args.snapshot);
        } catch (const std::exception& e) {
            result.passed = false;
            result.message = std::string("snapshot: ") + e.what();
        }
    }
    if (host.hasAddOn()) {
        const std::size_t mark = host.transcript().size();
        host.quit();
        const std::vector<std::string> errors = host.transcript().texts(LineKind::Error, mark);
        const std::optional<GSErrCode> freeData = host.entryPoints().freeData;
        if (result.passed && !errors.empty()) {
            result.passed = false;
            result.message = "while quitting: " + errors.front();
        } else if (result.passed && freeData && *freeData != NoError) {
            result.passed = false;
            result.message = "FreeData answered " + std::to_string(*freeData);
        }
    }
    writeTranscript();
    if (!transcriptWritten) {
        return 2;
    }
    if (!configProblem.empty()) {
        err << "vexac-sim: " << configProblem << '\n';
        return 2;
    }
    if (!result.passed) {
        err << "vexac-sim: " << scenario.name;
        if (result.failedLine > 0) {
            err << ":" << result.failedLine;
        }
        err << ": " << result.message << '\n';
        return 1;
    }
    if (args.quiet) {
        out << "vexac-sim: " << scenario.name << ": passed, " << result.stepsRun << " step(s)\n";
    }
    return 0;
}

} // namespace

int runCommandLine(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err,
                   bool outIsTerminal) {
    bool help = false;
    const std::optional<Arguments> args = parseArguments(argv, err, &help);
    // Tested before args, since a help request leaves args empty as well but is no mistake.
    if (help) {
        out << usage;
        return 0;
    }
    if (!args) {
        err << usage;
        return 2;
    }
    // Catches what run lets through, such as a script that cannot be read or a scene that cannot
    // be loaded, and turns it into exit code 2.
    try {
        return run(*args, out, err, outIsTerminal);
    } catch (const std::exception& e) {
        err << "vexac-sim: " << e.what() << '\n';
        return 2;
    }
}

} // namespace sim
