#include "vexac/NotificationHandler.hpp"
#include "util/Boundary.hpp"

#include "DirectLinker/SceneSync.hpp"
#include "DirectLinker/ViewFollowing.hpp"
#include "ui/PaletteRefresh.hpp"
#include "util/Log.hpp"
#include "util/ResourceIds.hpp"
#include "util/ScopeAction.hpp"
#include "util/platform.hpp"
#include "vexac/ChangeTracking.hpp"
#include "vexac/CommandState.hpp"
#include "vexac/CommandTable.hpp"
#include "vexac/LiveSync.hpp"
#include "vexac/ProjectEventNames.hpp"
#include "vexac/UpdateFiles.hpp"

#include "HostCalls.hpp"

#include <exception>

namespace {

// The menu states follow the active window; view following comes back with the 3D window.
void activeWindowChanged() {
    using namespace vexac;
    const bool in3D = IsIn3DWindow(false);
    const bool syncViewChecked = IsCommandChecked(cmd::SyncView);
    const bool linked = modes().rendererLinked;
    // Only a synchroniser's session can receive the view; attaching again to the same view adds no
    // second observer.
    if (linked && in3D && syncViewChecked && renderlink::currentSession() != 0) {
        Modeler::SightPtr sight;
        if (Host::getCurrentSight(&sight) == NoError && sight != nullptr) {
            renderlink::attachViewFollowing(sight, renderlink::currentSession());
        }
    }
    EnableSyncCommands(in3D && linked);
    SetCommandEnabled(cmd::Export, cmd::ItemIndex, in3D);
}

} // namespace

GSErrCode NotificationHandler(API_NotifyEventID eventCode, std::int32_t param) {
    try {
        VEXA_LOG_TRACE("{}", vexac::projectEventNames(eventCode));
        // A project closed or a window changed during a transfer (from an event loop inside it) resets
        // or re-enables the link once the transfer has ended.
        if ((eventCode == APINotify_Close || eventCode == APINotify_ChangeWindow) &&
            renderlink::deferUntilPassEnds([eventCode, param] { NotificationHandler(eventCode, param); })) {
            VEXA_LOG_INFO("The project event waits for the running transfer.");
            return NoError;
        }
        const util::ScopeAction refreshPalette([] { ui::RefreshPaletteStates(); });

        switch (eventCode) {
        case APINotify_Open:
            vexac::AttachAllElementObservers();
            break;
        case APINotify_Close:
            // A closed project takes the link with it; change tracking stays installed and inert.
            vexac::unlinkRenderer(vexac::UnlinkReason::ProjectClosed);
            break;
        case APINotify_Quit:
            // The module and the renderer library are renamed while loaded; the replacements take
            // effect at the next start.
            vexac::swapInUpdateFiles(platform::executablePath());
            break;
        case APINotify_ChangeWindow:
            activeWindowChanged();
            break;
        default:
            break;
        }
    } catch (...) {
        VEXA_LOG_CAUGHT(err, "");
    }
    return NoError;
}
