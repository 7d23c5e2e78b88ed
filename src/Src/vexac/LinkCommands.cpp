// The commands of the renderer link: Start Vexa Render (and its stop branch), Sync Once, Live Sync and
// Sync View. All run on the host's main thread.

#include "vexac/Commands.hpp"

#include "DirectLinker/SceneSync.hpp"
#include "DirectLinker/TransferMode.hpp"
#include "DirectLinker/ViewFollowing.hpp"
#include "DirectLinker/renderer_start.hpp"
#include "common_utils/analytics.hpp"
#include "ui/Messages.hpp"
#include "ui/PaletteRefresh.hpp"
#include "update/UpdateOffer.hpp"
#include "update/Version.hpp"
#include "util/Log.hpp"
#include "util/ResourceIds.hpp"
#include "util/ScopeAction.hpp"
#include "vexac/ChangeTracking.hpp"
#include "vexac/CommandState.hpp"
#include "vexac/CommandTable.hpp"
#include "vexac/LiveSync.hpp"

#include "HostCalls.hpp"

#include <exception>
#include <optional>
#include <string>

namespace vexac::commands {

namespace {

std::string elapsedMilliseconds() {
    return std::to_string(analytics::timer_elapsed_ms(nullptr));
}

// The stop branch of Start Vexa Render: the link goes back to unlinked.
GSErrCode stopRendererLink(const API_MenuParams& params) {
    if (!IsIn3DWindow(true)) {
        return NoError;
    }
    unlinkRenderer(UnlinkReason::Stop);
    Host::callCommand("Stop Sync Function", [&params]() -> GSErrCode {
        if (params.menuItemRef.itemIndex == cmd::ItemIndex) {
            ui::RefreshPaletteEnabling();
            analytics::track_ga("P_ac_view_switch_off");
            analytics::track("S_sync_view", {{"operation", std::string("unsync")}});
        }
        return NoError;
    });
    const std::string version = renderlink::rendererVersionText();
    analytics::track_ga("P_ac_stop", {{"stop_click", ""}}, true);
    analytics::track(
        "S_start",
        {{"duration", elapsedMilliseconds()}, {"vexa_version", version}, {"operation", std::string("stop")}});
    return NoError;
}

} // namespace

GSErrCode startVexaRender(const API_MenuParams& params) {
    const util::ScopeAction refreshPalette([] { ui::RefreshPaletteStates(); });
    const bool firstItem = params.menuItemRef.itemIndex == cmd::ItemIndex;

    // A link that is on can always be stopped, also when the renderer has gone and answers no version.
    if (firstItem && IsCommandChecked(cmd::StartVexaRender)) {
        return stopRendererLink(params);
    }

    const std::string version = renderlink::rendererVersionText();
    if (!renderlink::IsRendererVersionSupported(version)) {
        ui::ShowHostAlert(vexac::msg::rendererTooOld);
        return NoError;
    }
    ModeFlags& flags = modes();
    // Shown once per run; while the check still runs nothing is shown and the next Start asks again.
    if (flags.updateCheckPending && update::showUpdateResult(false)) {
        flags.updateCheckPending = false;
    }
    if (!firstItem || !IsIn3DWindow(true)) {
        return NoError;
    }
    const std::optional<ProjectFile> project = GetProjectFilePath(true);
    if (!project) {
        return NoError;
    }

    analytics::timer_start(nullptr);
    if (!renderlink::startRendererLink(project->path)) {
        return NoError;
    }
    SetCommandChecked(cmd::StartVexaRender, cmd::ItemIndex, true);
    EnableSyncCommands(true);
    if (!IsIn3DWindow(true)) {
        return NoError; // linked, in neither mode: Live Sync or Sync Once starts transfers
    }
    flags.manualModeOn = false;
    flags.liveModeOn = true;
    SetCommandChecked(cmd::LiveSync, cmd::ItemIndex, true);
    installChangeTracking();

    runSceneSync(kTransferFirst, APINULLGuid);
    if (!IsCommandChecked(cmd::StartVexaRender)) {
        return NoError; // the renderer lost the session in the first transfer: the link is reset
    }
    syncView(params);

    analytics::track_ga("P_ac_start", {{"p_version", update::kCurrentVersion},
                                       {"c_version", version},
                                       {"first_time", elapsedMilliseconds()}});
    analytics::track("S_launch", {{"vexa_version", version}});
    flags.rendererLinked = true;
    return NoError;
}

GSErrCode syncOnce(const API_MenuParams& params) {
    ModeFlags& flags = modes();
    if (params.menuItemRef.itemIndex != cmd::ItemIndex || !flags.manualModeOn) {
        return NoError;
    }
    analytics::track("S_sync_once", {{"operation", std::string()}});
    flags.manualModeOn = true;
    flags.liveModeOn = false;
    installChangeTracking();
    runSceneSync(kTransferFull, APINULLGuid);
    SetCommandChecked(cmd::LiveSync, cmd::ItemIndex, flags.liveModeOn);
    return NoError;
}

GSErrCode liveSync(const API_MenuParams& params) {
    if (params.menuItemRef.itemIndex != cmd::ItemIndex) {
        return NoError;
    }
    ModeFlags& flags = modes();
    if (flags.liveModeOn) {
        analytics::track("S_sync_live", {{"operation", std::string("stop")}});
        flags.liveModeOn = false;
        flags.manualModeOn = true;
        cancelPendingPasses(); // a change waiting for its quiet period is not sent any more
    } else {
        analytics::track("S_sync_live", {{"operation", std::string("start")}});
        flags.manualModeOn = false;
        flags.liveModeOn = true;
    }
    installChangeTracking();
    SetCommandChecked(cmd::LiveSync, cmd::ItemIndex, flags.liveModeOn);
    return NoError;
}

GSErrCode syncView(const API_MenuParams& params) {
    return Host::callCommand("Scene Sync Function", [&params]() -> GSErrCode {
        if (params.menuItemRef.itemIndex != cmd::ItemIndex) {
            return NoError;
        }
        const util::ScopeAction refreshPalette([] { ui::RefreshPaletteStates(); });
        Modeler::SightPtr sight;
        if (Host::getCurrentSight(&sight) != NoError || sight == nullptr) {
            return NoError;
        }
        ModeFlags& flags = modes();
        if (flags.viewSyncOn) {
            renderlink::detachViewFollowing();
        } else {
            // Without a synchroniser holding a session there is nothing the view could be sent to.
            if (!renderlink::attachViewFollowing(sight, renderlink::currentSession())) {
                ui::ShowMessage(vexac::msg::rendererInactive);
                return NoError;
            }
        }
        flags.viewSyncOn = !flags.viewSyncOn;
        SetCommandChecked(cmd::SyncView, cmd::ItemIndex, flags.viewSyncOn);
        analytics::track_ga(flags.viewSyncOn ? "P_ac_view_switch_on" : "P_ac_view_switch_off");
        analytics::track("S_sync_view", {{"operation", std::string(flags.viewSyncOn ? "sync" : "unsync")}});
        return NoError;
    });
}

} // namespace vexac::commands
