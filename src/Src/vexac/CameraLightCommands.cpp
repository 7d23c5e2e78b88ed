// Sync Camera and Sync Light: the project's camera elements as renderer scenes, its lights as the light
// document. Both send to the synchroniser's session; without one the renderer is not linked for them.

#include "vexac/Commands.hpp"

#include "DirectLinker/CameraScenes.hpp"
#include "DirectLinker/LightExport.hpp"
#include "DirectLinker/SceneSync.hpp"
#include "DirectLinker/renderer_start.hpp"
#include "common_utils/analytics.hpp"
#include "ui/Messages.hpp"
#include "util/Log.hpp"
#include "util/platform.hpp"
#include "vexac/CommandState.hpp"
#include "vexac/ResourceIds.hpp"

#include <exception>
#include <filesystem>
#include <optional>
#include <string>

namespace vexac::commands {

namespace {

// The session Sync Camera and Sync Light send to; without a synchroniser holding one, the user is told
// that the renderer is not linked.
std::optional<renderer::Session> linkedSession() {
    const renderer::Session session = renderlink::currentSession();
    if (session == 0) {
        VEXA_LOG_WARN("No renderer session: no transfer has created the synchroniser yet.");
        ui::ShowMessage(ui::msg::rendererInactive);
        return std::nullopt;
    }
    return session;
}

} // namespace

std::string lightsRootGroupName(const ProjectFile& project) {
    if (project.teamwork) {
        return "Project Lights";
    }
    return platform::utf16ToUtf8(std::filesystem::path(project.path).stem().u16string());
}

GSErrCode syncCamera(const API_MenuParams& params) {
    if (!renderlink::IsRendererRunning() || params.menuItemRef.itemIndex != cmd::ItemIndex) {
        return NoError;
    }
    const std::optional<renderer::Session> session = linkedSession();
    if (!session) {
        return NoError;
    }
    const std::optional<ProjectFile> project = GetProjectFilePath(true);
    if (!project) {
        return NoError;
    }
    try {
        const std::optional<std::int32_t> count = renderlink::sendCameraScenes(project->path, *session);
        if (count) {
            analytics::track_ga("P_ac_send_scenes", {{"number", std::to_string(*count)}});
            analytics::track("S_sync_camera", {{"value_number", *count}});
        }
    } catch (const std::exception& e) {
        VEXA_LOG_ERROR("{}", e.what());
    }
    return NoError;
}

GSErrCode syncLight(const API_MenuParams& params) {
    if (params.menuItemRef.itemIndex != cmd::ItemIndex || !renderlink::IsRendererRunning()) {
        return NoError;
    }
    const std::optional<renderer::Session> session = linkedSession();
    if (!session) {
        return NoError;
    }
    const std::optional<ProjectFile> project = GetProjectFilePath(true);
    if (!project) {
        return NoError;
    }
    try {
        renderlink::sendLights(project->path, lightsRootGroupName(*project), *session);
    } catch (const GS::GSException& e) {
        VEXA_LOG_ERROR("{} {}", e.what(), e.GetMessage());
    } catch (const std::exception& e) {
        VEXA_LOG_ERROR("{}", e.what());
    }
    analytics::track_ga("P_ac_send_lights", {{"from", ""}, {"number", ""}});
    return NoError;
}

} // namespace vexac::commands
