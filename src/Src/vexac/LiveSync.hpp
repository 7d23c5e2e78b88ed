#pragma once
// Live sync: model changes become scene transfers while live mode is on. Element batches are transferred
// at once on the main thread; attribute changes are debounced (500 ms of quiet) and the transfer is then
// posted to the main thread, which checks again that live mode, the link and the project are still there.

#include <chrono>

namespace vexac {

inline constexpr std::chrono::milliseconds kLiveSyncQuietPeriod{500};

// Attribute changes: a live transfer after the quiet period. Any thread.
void triggerDebouncedPass();
// Posts one live transfer to the main thread (a change that arrived while a pass ran).
void postLivePass();
// Drops pending live transfers (debounced or posted); main thread.
void cancelPendingPasses();
// cancelPendingPasses and joins the debouncer's worker; main thread (stop, project close, unload).
void stopLiveSync();

enum class UnlinkReason {
    Stop,          // the user stopped the link: the synchroniser and change tracking go
    ProjectClosed, // the synchroniser goes; change tracking stays installed and inert
    SessionLost,   // the renderer lost the session (the synchroniser already closed it)
    Unload,        // the module unloads: everything goes, the menu is the host's to tear down
};
// The one way back to the unlinked state: pending transfers dropped, view following detached, modes
// off; but for unloading, the check marks cleared and the sync commands disabled. Each step runs even
// when one before it fails.
void unlinkRenderer(UnlinkReason reason);

// What the renderer link tells this layer, installed before any pass: a lost session unlinks, changes
// that arrived during a pass post one more live pass.
void installPassHooks();

} // namespace vexac
