#pragma once
// The scene transfer: one pass of the current synchroniser on the host's 3D model. Passes run on the
// host's main thread and never overlap: a transfer asked for while one runs is declined, and a live one
// is remembered so that one more pass follows the running one; other entries that would touch the link
// wait for the pass's end.

#include "DirectLinker/DirectLinker.hpp"

#include "HostAPI.hpp"

#include <functional>

namespace renderlink {

// The current synchroniser's renderer session, 0 without one.
renderer::Session currentSession();
// Closes the synchroniser's session and discards it (the next pass starts from an empty one).
void discardLinker();

// Main thread. Holds the guard of a pass for work that is not a pass but must not have one start inside
// it, the Export command: from a modal dialog's or the progress window's event loop the host can
// deliver a command or an edit. While the guard is held, transfers are declined (a live one is
// remembered and follows), and what hands itself to deferUntilPassEnds waits; at the guard's end both
// happen as at a pass's end. Meant to be taken while no pass runs (the caller asked deferUntilPassEnds
// first); taken inside a pass or another guard it changes nothing.
class TransferGuard {
public:
    TransferGuard();
    ~TransferGuard();
    TransferGuard(const TransferGuard&) = delete;
    TransferGuard& operator=(const TransferGuard&) = delete;

private:
    bool owner; // this guard took it and ends it
};

// Main thread. The host can deliver a command or an event while a pass runs, from the event loop of a
// modal message or of the progress window inside it; such an entry must not reach the pass's state. It
// hands its work here: kept while the pass runs and posted to the main thread once the pass has ended.
// True when the work was kept; false when no pass runs, so the caller goes on at once.
bool deferUntilPassEnds(std::function<void()> work);
// Main thread, for the module's unloading, which cannot wait: `work` runs as the running pass ends,
// before it returns (at once when none runs). Work kept by deferUntilPassEnds is dropped, and a live
// pass wanted after this one is forgotten.
void whenPassEndsBeforeUnload(std::function<void()> work);

// What a pass must tell the layer above, which installs these before any pass: the renderer lost the
// session (the link goes back to unlinked before the user is told why), and live changes arrived while
// a pass ran (one more live pass is wanted). A hook not installed is not called.
struct PassHooks {
    void (*sessionLost)() = nullptr;
    void (*livePassWanted)() = nullptr;
};
void setPassHooks(PassHooks hooks);

} // namespace renderlink

// One pass with transfer mode `mode` (DirectLinker/TransferMode.hpp: kTransferFirst after Start,
// kTransferFull for Sync Once, kTransferLive for live changes). Returns 0 when the pass ran or was
// declined, APIERR_CANCEL after a user cancellation, APIERR_GENERAL after any other failure. `guid` is
// not used.
GSErrCode runSceneSync(API_ElementDBEventID mode, const API_Guid& guid);
