#pragma once
// The simulated host's view of the renderer stand-in (libvexaplugin.so) that the add-on loads into the
// process: its faults, which the host writes to the transcript as errors, its passes, sessions and link
// state for the scenario checks, and run-time configuration for `renderer set`. The host never loads
// the stand-in for a look: while the add-on has not loaded it there is nothing to see (configuring it
// loads it by its bare name, as the add-on will).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sim {

class RendererProbe {
public:
    // Faults already recorded when the probe starts (by an earlier host of the process) are not new.
    RendererProbe();

    // Whether the process has loaded the stand-in.
    static bool loaded();

    // The faults recorded since the last call, as transcript texts; none without a loaded stand-in.
    std::vector<std::string> takeNewFaults();

    // Merges configuration keys (a JSON object) over the stand-in's configuration; it takes effect at
    // its next call. Loads the stand-in by its bare name when the add-on has not yet. Throws HostError
    // when there is no stand-in or it refuses the keys.
    static void configure(const std::string& keysJson);

    // The stand-in's inspection texts (docs/renderer.md). Throw HostError when it is not loaded.
    static std::string stateJson();
    static std::string sessionJson(std::uint64_t session);
    static std::string passesJson();
    // The stand-in's number of the calling thread (the "thread" of its records).
    static std::int32_t threadNumber();

    // The preview's state ({"address", "scenes", "error"}, docs/preview.md); starts the preview when the
    // stand-in's configuration asks for it. Throws HostError when the stand-in is not loaded.
    static std::string previewJson();
    // The preview the first time it is seen running: its address, and what its page cannot draw without
    // ("three.js", or empty); nothing otherwise or without a stand-in.
    struct PreviewAnnouncement {
        std::string address;
        std::string missing;
    };
    std::optional<PreviewAnnouncement> takeNewPreviewAddress();

private:
    std::size_t faultsSeen = 0;
    std::string previewAnnounced; // the preview address already written to the transcript
};

} // namespace sim
