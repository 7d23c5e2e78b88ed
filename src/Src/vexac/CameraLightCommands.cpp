// Sync Camera and Sync Light: the project's camera elements as renderer scenes, its lights as the light
// document. Both send to the synchroniser's session; without one the renderer is not linked for them.

#include "util/Boundary.hpp"
#include "vexac/Commands.hpp"

#include "DirectLinker/CameraScenes.hpp"
#include "DirectLinker/LightExport.hpp"
#include "DirectLinker/SceneSync.hpp"
#include "DirectLinker/renderer_start.hpp"
#include "common_utils/analytics.hpp"
#include "ui/Messages.hpp"
#include "util/Log.hpp"
#include "util/ResourceIds.hpp"
#include "util/platform.hpp"
#include "vexac/CommandState.hpp"

#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

namespace vexac::commands {

namespace {

// Where Sync Camera and Sync Light send: the synchroniser's session and the open project's file.
struct LinkedProject {
    renderer::Session session = 0;
    ProjectFile project;
};

// Without a synchroniser holding a session, the user is told that the renderer is not linked; without a
// project file (already told by the host's file query), there is nothing to send either.
std::optional<LinkedProject> linkedProject() {
    const renderer::Session session = renderlink::currentSession();
    if (session == 0) {
        VEXA_LOG_WARN("No renderer session: no transfer has created the synchroniser yet.");
        ui::ShowMessage(vexac::msg::rendererInactive);
        return std::nullopt;
    }
    std::optional<ProjectFile> project = GetProjectFilePath(true);
    if (!project) {
        return std::nullopt;
    }
    return LinkedProject{session, std::move(*project)};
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
    const std::optional<LinkedProject> linked = linkedProject();
    if (!linked) {
        return NoError;
    }
    try {
        const std::optional<std::int32_t> count =
            renderlink::sendCameraScenes(linked->project.path, linked->session);
        if (count) {
            analytics::track_ga("P_ac_send_scenes", {{"number", std::to_string(*count)}});
            analytics::track("S_sync_camera", {{"value_number", *count}});
        }
    } catch (...) {
        VEXA_LOG_CAUGHT(err, "");
    }
    return NoError;
}

GSErrCode syncLight(const API_MenuParams& params) {
    if (params.menuItemRef.itemIndex != cmd::ItemIndex || !renderlink::IsRendererRunning()) {
        return NoError;
    }
    const std::optional<LinkedProject> linked = linkedProject();
    if (!linked) {
        return NoError;
    }
    try {
        renderlink::sendLights(linked->project.path, lightsRootGroupName(linked->project), linked->session);
    } catch (...) {
        VEXA_LOG_CAUGHT(err, "");
    }
    analytics::track_ga("P_ac_send_lights", {{"from", ""}, {"number", ""}});
    return NoError;
}

} // namespace vexac::commands
