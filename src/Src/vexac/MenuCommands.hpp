#pragma once
// The submenu "Vexa Sync": the order in which its eleven commands are registered (with the separators
// that group them) and the table of their handlers.

#include "HostAPI.hpp"

#include <array>
#include <cstdint>

namespace vexac {

struct MenuRegistrationEntry {
    std::int16_t commandId;
    std::int32_t flags; // MenuFlag_SeparatorBefore or 0
};

// Start Vexa Render | Sync Once, Live Sync | Sync View, Sync Camera, Sync Light | Export |
// Setting, About, Help, Vexa Toolbar.
extern const std::array<MenuRegistrationEntry, 11> kMenuRegistrationOrder;

struct MenuHandlerEntry {
    std::int16_t commandId;
    APIMenuCommandProc handler;
};

// In the order of installation (ascending command id).
extern const std::array<MenuHandlerEntry, 11> kMenuHandlers;

// Registers the eleven commands (prompt id = command id + 30, position 0); returns the OR of the
// host's results. A failed registration does not stop the others.
GSErrCode registerMenuCommands();

// Installs the eleven handlers; returns the OR of the host's results.
GSErrCode installMenuHandlers();

} // namespace vexac
