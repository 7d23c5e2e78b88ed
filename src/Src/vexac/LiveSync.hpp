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

enum class UnlinkReason { Stop, ProjectClosed, SessionLost };
// Back to the unlinked state: view following detached, pending transfers dropped, modes off, check marks
// cleared, sync commands disabled. For a closed project the synchroniser is discarded too.
void unlinkRenderer(UnlinkReason reason);

} // namespace vexac
