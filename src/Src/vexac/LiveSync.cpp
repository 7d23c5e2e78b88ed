#include "vexac/LiveSync.hpp"

#include "DirectLinker/SceneSync.hpp"
#include "DirectLinker/TransferMode.hpp"
#include "DirectLinker/ViewFollowing.hpp"
#include "util/Boundary.hpp"
#include "util/Log.hpp"
#include "util/ParallelWorkers.hpp"
#include "util/ResourceIds.hpp"
#include "vexac/ChangeDebouncer.hpp"
#include "vexac/ChangeTracking.hpp"
#include "vexac/CommandState.hpp"
#include "vexac/CommandTable.hpp"

#include "HostCalls.hpp"

#include <atomic>
#include <cstdint>

namespace vexac {

namespace {

// Bumped whenever pending transfers are dropped: a posted transfer of an older epoch does nothing.
std::atomic<std::uint64_t> liveEpoch{0};

// A live transfer on the main thread, if it is still wanted.
void runPostedLivePass(std::uint64_t epoch) {
    if (epoch != liveEpoch.load() || !modes().liveModeOn || !modes().rendererLinked) {
        return;
    }
    API_WindowInfo window{};
    if (Host::getCurrentWindow(&window) != NoError) {
        return; // no project open any more
    }
    runSceneSync(kTransferLive, APINULLGuid);
}

void postLivePassOfEpoch(std::uint64_t epoch) {
    if (Host::postToMainThread([epoch] { runPostedLivePass(epoch); }) != NoError) {
        VEXA_LOG_WARN("The host did not take the live transfer.");
    }
}

ChangeDebouncer& debouncer() {
    // The worker only keeps time; the transfer itself is the main thread's.
    static ChangeDebouncer instance(kLiveSyncQuietPeriod, [] { postLivePassOfEpoch(liveEpoch.load()); });
    return instance;
}

} // namespace

void triggerDebouncedPass() {
    debouncer().trigger();
}

void postLivePass() {
    postLivePassOfEpoch(liveEpoch.load());
}

void cancelPendingPasses() {
    debouncer().cancel();
    ++liveEpoch;
}

void stopLiveSync() {
    debouncer().stop();
    ++liveEpoch;
}

void unlinkRenderer(UnlinkReason reason) {
    ModeFlags& flags = modes();
    flags.rendererLinked = false;
    // Nothing may transfer once the link is going: pending live transfers go first.
    VEXA_GUARDED_STEP("stop live sync", [] { stopLiveSync(); });
    // The camera observer leaves the host's 3D view.
    VEXA_GUARDED_STEP("detach view following", [] { renderlink::detachViewFollowing(); });
    switch (reason) {
    case UnlinkReason::Stop:
    case UnlinkReason::ProjectClosed:
        VEXA_GUARDED_STEP("discard the synchroniser", [] { renderlink::discardLinker(); });
        break;
    case UnlinkReason::Unload:
        // A pass that runs now (the host unloads from an event loop inside it) still uses the
        // synchroniser: it goes, with the parallel algorithms' workers, as that pass ends.
        VEXA_GUARDED_STEP("discard the synchroniser", [] {
            renderlink::whenPassEndsBeforeUnload([] {
                renderlink::discardLinker();
                util::stopParallelWorkers();
            });
        });
        break;
    case UnlinkReason::SessionLost:
        break;
    }
    if (reason == UnlinkReason::Stop || reason == UnlinkReason::Unload) {
        // The host forgets its handlers when the module goes: the module's record of them goes too.
        VEXA_GUARDED_STEP("remove change tracking", [] { removeChangeTracking(); });
    }
    if (reason == UnlinkReason::Unload) {
        // The modes of a fresh load.
        flags = ModeFlags{};
        return;
    }
    VEXA_GUARDED_STEP("reset the menu", [] {
        EnableSyncCommands(false);
        SetCommandEnabled(cmd::StartVexaRender, cmd::ItemIndex, true);
        for (const std::int16_t command : {cmd::StartVexaRender, cmd::SyncView, cmd::LiveSync}) {
            SetCommandChecked(command, cmd::ItemIndex, false);
        }
    });
    flags.viewSyncOn = false;
    flags.manualModeOn = false;
    flags.liveModeOn = false;
}

void installPassHooks() {
    renderlink::setPassHooks({[] { unlinkRenderer(UnlinkReason::SessionLost); }, [] { postLivePass(); }});
}

} // namespace vexac
