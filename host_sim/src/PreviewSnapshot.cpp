// The snapshot of the renderer stand-in's preview, as the scenario step and the command line take it.
#include "sim/Host.hpp"
#include "sim/HostError.hpp"
#include "sim/RendererProbe.hpp"
#include "sim/Snapshot.hpp"
#include "sim/os/Utf8Path.hpp"

#include <nlohmann/json.hpp>

namespace sim {

void snapshotRendererPreview(Host& host, const std::filesystem::path& png) {
    RendererProbe::configure(R"({"preview": true})");
    const nlohmann::json preview = nlohmann::json::parse(RendererProbe::previewJson());
    if (!preview.value("address", nlohmann::json()).is_string()) {
        throw HostError("the renderer preview does not run: " +
                        preview.value("error", std::string("no address")));
    }
    host.pump(); // the transcript names the address before the picture
    const std::string address = preview["address"].get<std::string>();
    const std::uint64_t scene = preview.value("scenes", std::uint64_t{0});
    const PreviewPage page = snapshotPreview(address, scene, png);
    std::string line = "preview snapshot " + os::utf8Of(png) + ": ";
    line += scene == 0 ? std::string("no scene yet")
                       : "scene " + std::to_string(page.shown) + ", " +
                             (page.nodes ? std::to_string(*page.nodes) : std::string("?")) + " node(s)";
    host.transcript().add(LineKind::Host, line);
}

} // namespace sim
