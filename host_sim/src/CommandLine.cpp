#include "sim/CommandLine.hpp"

#include "sim/Host.hpp"
#include "sim/RendererProbe.hpp"
#include "sim/Scenario.hpp"
#include "sim/ScenarioRunner.hpp"
#include "sim/Snapshot.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace sim {

namespace {

namespace fs = std::filesystem;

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
    "  --preview               serve the renderer stand-in's 3D preview on 127.0.0.1 (the address is "
    "printed)\n"
    "  --snapshot FILE         at the end of the run, save the preview's picture as FILE (PNG; implies "
    "--preview)\n"
    "  --quiet                 print only the outcome\n";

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
                args.scene = *v;
                haveScene = true;
            } else if (flag == "--script") {
                args.script = *v;
            } else if (flag == "--addon") {
                args.addOn = fs::path(*v);
            } else if (flag == "--renderer-config") {
                args.rendererConfig = fs::path(*v);
            } else if (flag == "--save-file") {
                args.saveFile = fs::path(*v);
            } else if (flag == "--folder") {
                args.folder = fs::path(*v);
            } else if (flag == "--transcript") {
                args.transcript = fs::path(*v);
            } else if (flag == "--snapshot") {
                args.snapshot = fs::path(*v);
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
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return (error ? fs::current_path() : self.parent_path()) / "VexaSync" / "VexaC" / "vexac_28_en.apx";
}

Scenario readScenario(const std::optional<std::string>& script) {
    if (!script) {
        return Scenario{"(no script)", {}};
    }
    if (*script == "-") {
        const std::string text((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
        return parseScenario(text, "<stdin>");
    }
    return loadScenario(*script);
}

// Why the add-on did not start properly: an entry point that answered an error, or an error the host
// wrote while loading it (an entry point that threw, for example). Empty when it started.
std::string startFailure(const EntryPointResults& entries, const std::vector<std::string>& errors) {
    const auto failed = [](const std::optional<GSErrCode>& result) { return result && *result != NoError; };
    if (failed(entries.registerInterface)) {
        return "RegisterAddOnInterface answered " + std::to_string(*entries.registerInterface);
    }
    if (failed(entries.initialize)) {
        return "Initialize answered " + std::to_string(*entries.initialize);
    }
    return errors.empty() ? std::string() : errors.front();
}

int run(const Arguments& args, std::ostream& out, std::ostream& err, bool outIsTerminal) {
    // The script is read first: a mistake in it is reported before anything is loaded.
    const Scenario scenario = readScenario(args.script);
    if (args.rendererConfig) {
        ::setenv("VEXA_STANDIN_CONFIG", fs::absolute(*args.rendererConfig).c_str(), 1);
    }
    HostOptions options;
    options.echo = args.quiet ? nullptr : &out;
    options.terminal = !args.quiet && outIsTerminal;
    options.saveFile = args.saveFile;
    options.folder = args.folder;
    options.emptySlots = args.emptySlots;
    options.strict = args.strict;
    Host host(loadScene(args.scene), options);

    const auto writeTranscript = [&] {
        if (args.transcript) {
            std::ofstream file(*args.transcript, std::ios::binary);
            file << host.transcript().str();
        }
    };
    try {
        if (args.preview) {
            // Before the add-on loads, so its first pass is shown; the address is printed when it runs.
            RendererProbe::configure(R"({"preview": true})");
        }
        const std::size_t mark = host.transcript().size();
        host.load(args.addOn.value_or(defaultAddOnPath()));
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
    ScenarioResult result = runner.run(scenario);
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
    if (help) {
        out << usage;
        return 0;
    }
    if (!args) {
        err << usage;
        return 2;
    }
    try {
        return run(*args, out, err, outIsTerminal);
    } catch (const std::exception& e) {
        err << "vexac-sim: " << e.what() << '\n';
        return 2;
    }
}

} // namespace sim
