#pragma once
// The add-on's state as the commands keep it: four module-wide mode flags, with the menu's check marks
// and enabled flags (util/MenuFlags.hpp) and the host queries the commands share. Main thread only.

#include "DirectLinker/HostQueries.hpp"
#include "util/MenuFlags.hpp"

namespace vexac {

struct ModeFlags {
    bool liveModeOn = false;
    bool manualModeOn = false;
    bool viewSyncOn = false;
    bool rendererLinked = false;
    bool updateCheckPending = true; // until the first Start with a supported renderer
};

// The module's flags (main thread only).
ModeFlags& modes();

} // namespace vexac
