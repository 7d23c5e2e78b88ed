#include "sim/Snapshot.hpp"

#include "PngCrop.hpp"
#include "TempFolder.hpp"
#include "sim/HostError.hpp"
#include "sim/os/ChildProcess.hpp"
#include "sim/os/Environment.hpp"
#include "sim/os/Process.hpp"
#include "sim/os/Utf8Path.hpp"

#include <array>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <system_error>
#include <vector>

namespace sim {

namespace {

namespace fs = std::filesystem;

// Page time the browser gives the page before it answers; network waits do not count. Each try gives
// more, for a loaded machine.
constexpr std::array<int, 3> kBudgetsMs{4000, 12000, 30000};

constexpr const char* kNoChromium = "chromium is not installed (scripts/setup.sh --snapshot installs it)";

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The last lines of the browser's messages, for an error text.
std::string tail(const std::string& text) {
    constexpr std::size_t kShown = 600;
    return text.size() <= kShown ? text : "..." + text.substr(text.size() - kShown);
}

// Runs the browser with `extra` arguments and then the address; answers its output (standard output and
// error together). Throws HostError when it fails or overruns.
std::string runBrowser(std::vector<std::string> argv, const std::vector<std::string>& extra,
                       const std::string& address, const fs::path& outputFile,
                       const BrowserOptions& options) {
    argv.insert(argv.end(), extra.begin(), extra.end());
    argv.push_back(address);
    const std::optional<int> status = [&] {
        try {
            os::ChildProcess browser(argv, outputFile);
            return browser.waitFor(std::chrono::duration_cast<std::chrono::milliseconds>(options.limit));
        } catch (const std::system_error& e) {
            throw HostError(e.what());
        }
    }();
    std::string output = readFile(outputFile);
    if (!status) {
        throw HostError("chromium did not finish within " + std::to_string(options.limit.count()) +
                        " s (ended): " + tail(output));
    }
    if (*status != 0) {
        throw HostError("chromium failed with exit status " + std::to_string(*status) + ": " + tail(output));
    }
    return output;
}

std::string attribute(const std::string& dom, const std::string& name) {
    const std::regex pattern("<body[^>]*\\s" + name + "=\"([^\"]*)\"");
    std::smatch match;
    return std::regex_search(dom, match, pattern) ? match[1].str() : std::string();
}

PreviewPage pageOf(std::string dom) {
    PreviewPage page;
    page.state = attribute(dom, "data-state");
    const std::string shown = attribute(dom, "data-shown");
    const std::string nodes = attribute(dom, "data-nodes");
    const std::string viewport = attribute(dom, "data-viewport");
    try {
        page.shown = shown.empty() ? 0 : std::stoull(shown);
        if (!nodes.empty()) {
            page.nodes = std::stoll(nodes);
        }
        if (const auto x = viewport.find('x'); x != std::string::npos) {
            page.viewportWidth = static_cast<unsigned>(std::stoul(viewport.substr(0, x)));
            page.viewportHeight = static_cast<unsigned>(std::stoul(viewport.substr(x + 1)));
        }
    } catch (const std::exception&) {
        throw HostError("the preview page reports no valid scene number");
    }
    page.dom = std::move(dom);
    return page;
}

bool shows(const PreviewPage& page, std::uint64_t scene) {
    if (scene == 0) {
        return page.state == "empty" || page.state == "ready";
    }
    return page.state == "ready" && page.shown >= scene;
}

// The page's DOM as soon as it shows `scene`, with the budget that got it there.
std::pair<PreviewPage, int> settledPage(const fs::path& chromium, const fs::path& profile,
                                        const std::string& address, std::uint64_t scene,
                                        const fs::path& outputFile, const BrowserOptions& options) {
    PreviewPage page;
    for (const int budget : kBudgetsMs) {
        const auto argv = browserArguments(chromium, profile, options, budget, os::runsAsSuperuser());
        // --dump-dom writes the DOM to standard output; the messages go to the same file, after it or
        // before it, so the DOM is looked for by its tags.
        page = pageOf(runBrowser(argv, {"--dump-dom"}, address, outputFile, options));
        if (shows(page, scene)) {
            return {page, budget};
        }
        if (page.state == "missing") {
            throw HostError("the preview page cannot draw: " + attribute(page.dom, "data-missing") +
                            " is missing (scripts/setup.sh --preview installs it; build again after)");
        }
    }
    throw HostError("the preview page did not show scene " + std::to_string(scene) + " (state \"" +
                    page.state + "\", scene " + std::to_string(page.shown) + ")");
}

} // namespace

std::vector<std::string> browserArguments(const fs::path& chromium, const fs::path& profile,
                                          const BrowserOptions& options, int budgetMs, bool asRoot) {
    std::vector<std::string> argv{os::utf8Of(chromium), "--headless=new"};
    // Chromium refuses to start as root with its sandbox on. A user's browser keeps the sandbox: it
    // works without root and protects the user.
    if (asRoot) {
        argv.emplace_back("--no-sandbox");
    }
    for (std::string argument :
         {std::string("--use-angle=swiftshader"), // WebGL without a display or a GPU: software rendering
          std::string("--enable-unsafe-swiftshader"), "--user-data-dir=" + os::utf8Of(profile),
          std::string("--no-first-run"), std::string("--no-default-browser-check"),
          std::string("--disable-extensions"), std::string("--disable-sync"),
          std::string("--disable-background-networking"), std::string("--disable-component-update"),
          std::string("--disable-default-apps"), std::string("--no-proxy-server"),
          std::string("--disable-dev-shm-usage"), std::string("--mute-audio"),
          std::string("--hide-scrollbars"),
          "--window-size=" + std::to_string(options.width) + "," + std::to_string(options.height),
          "--virtual-time-budget=" + std::to_string(budgetMs)}) {
        argv.push_back(std::move(argument));
    }
    return argv;
}

std::optional<fs::path> findChromium() {
    const std::optional<std::string> path = os::environmentVariable("PATH");
    std::stringstream folders(path ? *path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, os::kPathListSeparator)) {
        if (folder.empty()) {
            continue;
        }
        for (const char* name : {"chromium", "chromium-browser"}) {
            const fs::path candidate = os::pathFromUtf8(folder) / (std::string(name) + os::kExecutableSuffix);
            if (os::isExecutableFile(candidate)) {
                return candidate;
            }
        }
    }
    return std::nullopt;
}

PreviewPage loadPreviewPage(const std::string& address, std::uint64_t scene, const BrowserOptions& options) {
    const std::optional<fs::path> chromium = findChromium();
    if (!chromium) {
        throw HostError(kNoChromium);
    }
    const os::TempFolder work = createTempFolder("vexa-preview-");
    return settledPage(*chromium, work.path() / "profile", address, scene, work.path() / "browser.log",
                       options)
        .first;
}

PreviewPage snapshotPreview(const std::string& address, std::uint64_t scene, const fs::path& png,
                            const BrowserOptions& options) {
    const std::optional<fs::path> chromium = findChromium();
    if (!chromium) {
        throw HostError(kNoChromium);
    }
    const os::TempFolder work = createTempFolder("vexa-preview-");
    const fs::path profile = work.path() / "profile";
    const fs::path log = work.path() / "browser.log";
    auto [page, budget] = settledPage(*chromium, profile, address, scene, log, options);
    // The picture is taken into the private folder and then copied: the browser never writes to a path
    // of the scenario's choosing on its own.
    const fs::path picture = work.path() / "snapshot.png";
    runBrowser(browserArguments(*chromium, profile, options, budget, os::runsAsSuperuser()),
               {"--screenshot=" + os::utf8Of(picture)}, address, log, options);
    std::error_code error;
    if (!fs::is_regular_file(picture, error) || fs::file_size(picture, error) == 0) {
        throw HostError("chromium took no picture of the preview page: " + tail(readFile(log)));
    }
    if (png.has_parent_path()) {
        fs::create_directories(png.parent_path(), error);
    }
    // Headless Chromium's picture has the window's size, which can exceed the page's viewport by a
    // blank band: only the viewport is kept.
    const unsigned width = page.viewportWidth > 0 ? page.viewportWidth : static_cast<unsigned>(options.width);
    const unsigned height =
        page.viewportHeight > 0 ? page.viewportHeight : static_cast<unsigned>(options.height);
    cropPng(picture, png, width, height);
    return page;
}

} // namespace sim
