#pragma once
// Pictures of the renderer stand-in's preview page (docs/preview.md), taken with headless Chromium:
// the page is loaded with software rendering, given a bounded time to draw the scene, and saved as PNG.
// Chromium runs without a shell, with a private profile folder that is removed afterwards, and is ended
// when it overruns its time.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sim {

class Host;

struct BrowserOptions {
    int width = 1024;
    int height = 768;
    std::chrono::seconds limit{60}; // real time one browser run may take before it is ended
};

// The page as the browser left it after its virtual time ran out.
struct PreviewPage {
    std::string dom;
    std::string state; // the page's data-state: "starting", "empty", "loading", "ready", "error", "missing"
    std::uint64_t shown = 0;           // the scene number it drew (data-shown)
    std::optional<std::int64_t> nodes; // the node count it reports (data-nodes)
    unsigned viewportWidth = 0;        // the page's viewport (data-viewport), 0 when not reported
    unsigned viewportHeight = 0;
};

// The browser's command line for one load of the page, before the action and the address: headless,
// software WebGL, a private profile, no background traffic, a bounded page time. `asRoot`: the process
// runs as root, where Chromium starts only without its sandbox.
std::vector<std::string> browserArguments(const std::filesystem::path& chromium,
                                          const std::filesystem::path& profile, const BrowserOptions& options,
                                          int budgetMs, bool asRoot);

// Chromium from the search path ("chromium", "chromium-browser"); nothing when it is not installed.
std::optional<std::filesystem::path> findChromium();

// Loads the preview page at `address` and answers it once it shows scene `scene` (or, for 0, once it
// has read the status), trying with growing time budgets. Throws HostError when the browser is missing
// or the page never gets there.
PreviewPage loadPreviewPage(const std::string& address, std::uint64_t scene,
                            const BrowserOptions& options = {});

// loadPreviewPage, then the picture of the page saved as `png`. Throws HostError with the reason.
PreviewPage snapshotPreview(const std::string& address, std::uint64_t scene, const std::filesystem::path& png,
                            const BrowserOptions& options = {});

// The `snapshot` step and `vexac-sim --snapshot`: switches the stand-in's preview on (loading the
// stand-in when the add-on has not yet), waits until the page shows the last scene the stand-in
// handed it, saves the picture as `png` and writes a transcript line. Throws HostError with the reason.
void snapshotRendererPreview(Host& host, const std::filesystem::path& png);

} // namespace sim
