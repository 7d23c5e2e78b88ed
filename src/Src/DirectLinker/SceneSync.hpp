#pragma once
// The scene transfer: one pass of the current synchroniser on the host's 3D model. Passes run on the
// host's main thread and never overlap: a transfer asked for while one runs is declined, and a live one
// is remembered so that one more pass follows the running one.

#include "DirectLinker/DirectLinker.hpp"

#include "HostAPI.hpp"

namespace renderlink {

// The current synchroniser, or nullptr.
DirectLinker* currentLinker();
// Its renderer session, 0 without one.
renderer::Session currentSession();
// Closes the synchroniser's session and discards it (the next pass starts from an empty one).
void discardLinker();

// True while a pass runs.
bool isPassRunning();

} // namespace renderlink

// One pass with transfer mode `mode` (3 first after Start, -1 Sync Once, -2 live changes). Returns 0
// when the pass ran or was declined, APIERR_CANCEL after a user cancellation, APIERR_GENERAL after any
// other failure. `guid` is not used.
GSErrCode runSceneSync(API_ElementDBEventID mode, const API_Guid& guid);
