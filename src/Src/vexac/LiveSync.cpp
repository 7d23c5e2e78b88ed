#include "vexac/LiveSync.hpp"

#include "DirectLinker/SceneSync.hpp"
#include "DirectLinker/ViewFollowing.hpp"
#include "util/Log.hpp"
#include "vexac/ChangeDebouncer.hpp"
#include "vexac/CommandState.hpp"
#include "vexac/ResourceIds.hpp"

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
    stopLiveSync();
    renderlink::detachViewFollowing();
    if (reason == UnlinkReason::ProjectClosed) {
        renderlink::discardLinker();
    }
    EnableSyncCommands(false);
    SetCommandEnabled(cmd::StartVexaRender, cmd::ItemIndex, true);
    for (const std::int16_t command : {cmd::StartVexaRender, cmd::SyncView, cmd::LiveSync}) {
        SetCommandChecked(command, cmd::ItemIndex, false);
    }
    flags.viewSyncOn = false;
    flags.manualModeOn = false;
    flags.liveModeOn = false;
}

} // namespace vexac
