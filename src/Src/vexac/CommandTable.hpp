#pragma once
// The eleven commands of the "Vexa Sync" submenu, in one table: the order of their registration (with
// the separators that group them), their handlers, which of them wait for a running transfer, which are
// the sync commands that need the link, and the palette's controls. Everything that lists the commands
// reads it from here.

#include "HostAPI.hpp"

#include <array>
#include <cstdint>

namespace vexac {

using CommandBody = GSErrCode (*)(const API_MenuParams&);

struct CommandEntry {
    std::int16_t commandId;
    CommandBody body;
    APIMenuCommandProc handler; // what the host calls: the body behind the host boundary
    std::int32_t menuFlags;     // MenuFlag_SeparatorBefore or 0
    // A command of the renderer link or the package: delivered while a scene transfer runs (from a
    // modal message's or the progress window's event loop inside it), it runs once the transfer has
    // ended, posted to the main thread.
    bool waitsForTransfer;
    bool syncCommand;           // enabled only while the renderer is linked in the 3D window
    std::int16_t paletteItem;   // the palette's control, 0 for none
    bool paletteCheck;          // the control is a check (else a button)
    bool paletteEnablingOnly;   // the palette's states refresh leaves the control alone
    void (*beforePaletteRun)(); // what the palette reports before the command runs, or nullptr
};

// Start Vexa Render | Sync Once, Live Sync | Sync View, Sync Camera, Sync Light | Export |
// Setting, About, Help, Vexa Toolbar.
extern const std::array<CommandEntry, 11> kCommands;

// Runs the command as its menu item does: after the running transfer when it waits for one, and with
// nothing escaping (an exception is logged and answers APIERR_GENERAL).
GSErrCode runCommand(const CommandEntry& command, const API_MenuParams& params);

// Registers the eleven commands (prompt id = command id + 30, position 0); returns the OR of the
// host's results. A failed registration does not stop the others.
GSErrCode registerMenuCommands();

// Installs the eleven handlers; returns the OR of the host's results.
GSErrCode installMenuHandlers();

// Gives the palette its controls, each running its command through runCommand.
void installPaletteCommands();

// Enables or disables the sync commands (Sync Once, Live Sync, Sync View, Sync Camera, Sync Light).
void EnableSyncCommands(bool enabled);

} // namespace vexac
