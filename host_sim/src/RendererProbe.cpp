#include "sim/RendererProbe.hpp"

#include "VexaStandin.hpp"
#include "sim/HostError.hpp"

#include <nlohmann/json.hpp>

namespace sim {

namespace {

void* requireLoaded() {
    void* handle = vexa_standin::loadedLibrary();
    if (handle == nullptr) {
        throw HostError(std::string("the renderer stand-in is not loaded (the add-on has not called ") +
                        vexa_standin::kLibraryName + " yet)");
    }
    return handle;
}

// Fits only exports that take no argument and return C text. sessionJson and threadNumber repeat
// the lookup and the error conversion because their signatures differ.
std::string inspect(void* handle, const char* function) {
    try {
        return vexa_standin::text(vexa_standin::functionIn<const char* (*)()>(handle, function)());
    } catch (const std::runtime_error& e) {
        throw HostError(e.what());
    }
}

nlohmann::json faultsOf(void* handle) {
    return nlohmann::json::parse(inspect(handle, "VexaStandin_FaultsJson"));
}

} // namespace

RendererProbe::RendererProbe() {
    // Faults recorded before the probe exists count as seen, so the first takeNewFaults reports
    // only later ones.
    if (void* handle = vexa_standin::loadedLibrary(); handle != nullptr) {
        faultsSeen = faultsOf(handle).size();
    }
}

bool RendererProbe::loaded() {
    return vexa_standin::loadedLibrary() != nullptr;
}

std::vector<std::string> RendererProbe::takeNewFaults() {
    void* handle = vexa_standin::loadedLibrary();
    if (handle == nullptr) {
        return {};
    }
    const nlohmann::json faults = faultsOf(handle);
    // With 5 faults seen and only 2 listed now, counting restarts at 0 and both are reported.
    if (faults.size() < faultsSeen) {
        faultsSeen = 0; // the stand-in was reset: its faults start over
    }
    std::vector<std::string> texts;
    for (std::size_t i = faultsSeen; i < faults.size(); ++i) {
        const nlohmann::json& fault = faults[i];
        // A missing key falls back to a placeholder, so an incomplete entry still gives a readable
        // line.
        texts.push_back("renderer: " + fault.value("detail", std::string("a fault")) + " [" +
                        fault.value("fault", std::string("?")) + ", thread " +
                        std::to_string(fault.value("thread", 0)) + "]");
    }
    faultsSeen = faults.size();
    return texts;
}

void RendererProbe::configure(const std::string& keysJson) {
    bool taken = false;
    try {
        taken = vexa_standin::setConfigJson(keysJson);
    } catch (const std::runtime_error& e) {
        throw HostError(e.what());
    }
    // A refusal comes back as false, not as an exception, so it needs its own error beside the
    // converted one.
    if (!taken) {
        throw HostError("the renderer stand-in refused the configuration " + keysJson);
    }
}

std::string RendererProbe::stateJson() {
    return inspect(requireLoaded(), "VexaStandin_StateJson");
}

std::string RendererProbe::sessionJson(std::uint64_t session) {
    void* handle = requireLoaded();
    try {
        return vexa_standin::text(vexa_standin::functionIn<const char* (*)(std::uint64_t)>(
            handle, "VexaStandin_SessionJson")(session));
    } catch (const std::runtime_error& e) {
        throw HostError(e.what());
    }
}

std::string RendererProbe::passesJson() {
    return inspect(requireLoaded(), "VexaStandin_PassesJson");
}

std::string RendererProbe::previewJson() {
    return inspect(requireLoaded(), "VexaStandin_PreviewJson");
}

std::optional<RendererProbe::PreviewAnnouncement> RendererProbe::takeNewPreviewAddress() {
    void* handle = vexa_standin::loadedLibrary();
    if (handle == nullptr) {
        return std::nullopt;
    }
    const nlohmann::json preview = nlohmann::json::parse(inspect(handle, "VexaStandin_PreviewJson"));
    const auto address = preview.find("address");
    if (address == preview.end() || !address->is_string() ||
        address->get<std::string>() == previewAnnounced) {
        return std::nullopt;
    }
    previewAnnounced = address->get<std::string>();
    const auto missing = preview.find("missing");
    return PreviewAnnouncement{previewAnnounced, missing != preview.end() && missing->is_string()
                                                     ? missing->get<std::string>()
                                                     : std::string()};
}

std::int32_t RendererProbe::threadNumber() {
    void* handle = requireLoaded();
    try {
        return vexa_standin::functionIn<std::int32_t (*)()>(handle, "VexaStandin_ThreadNumber")();
    } catch (const std::runtime_error& e) {
        throw HostError(e.what());
    }
}

} // namespace sim
