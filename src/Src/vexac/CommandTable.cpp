/*
 * Ties each command to its body, menu handler and palette control through kCommands, and runs them
 * all by one route. A menu click enters through the row's menuHandler and a palette control
 * through runFromPalette; both end in runCommand, which postpones the command or calls its body
 * and turns exceptions into an error code. The registering and installing functions walk the same
 * table, so a new row reaches the menu and, with a nonzero paletteItem, the palette.
 */
#include "vexac/CommandTable.hpp"

#include "DirectLinker/SceneSync.hpp"
#include "common_utils/analytics.hpp"
#include "ui/VexaCPalette.hpp"
#include "util/Boundary.hpp"
#include "util/Log.hpp"
#include "util/MenuFlags.hpp"
#include "util/ResourceIds.hpp"
#include "vexac/Commands.hpp"

#include "HostCalls.hpp"

#include <string>

namespace vexac {

namespace {

// Linear search by function address. The bodies in kCommands are distinct, so the first match is
// the only one; a body without a row gives nullptr.
const CommandEntry* commandOf(CommandBody body) {
    for (const CommandEntry& command : kCommands) {
        if (command.body == body) {
            return &command;
        }
    }
    return nullptr;
}

// The host calls a handler with the menu's parameter block.
template <CommandBody body> GSErrCode menuHandler(const API_MenuParams* params) {
    // The host's callback carries only the parameter block, so the body is fixed at compile time,
    // one instantiation per command, and its row is looked up on each call.
    const CommandEntry* command = commandOf(body);
    if (params == nullptr || command == nullptr) {
        return APIERR_GENERAL;
    }
    return runCommand(*command, *params);
}

// The palette reports its export before the command runs, also when the user then cancels.
void reportPaletteExport() {
    analytics::track("S_export", {{"group", std::string("0")}, {"if_select", false}});
}

// A control runs its command as the menu does, with item index 1.
void runFromPalette(std::int16_t commandId) {
    // An id without a row falls through the loop and does nothing. The command's result is
    // dropped, as the palette's callback returns none.
    for (const CommandEntry& command : kCommands) {
        if (command.commandId == commandId) {
            API_MenuParams params{};
            params.menuItemRef.menuResID = commandId;
            params.menuItemRef.itemIndex = cmd::ItemIndex;
            runCommand(command, params);
            return;
        }
    }
}

constexpr std::int32_t kSeparator = MenuFlag_SeparatorBefore;

} // namespace

// clang-format off
const std::array<CommandEntry, 11> kCommands{{
    // command id            body                         handler                                       menu flags  waits  sync   palette check  enabling-only  before palette run
    {cmd::StartVexaRender, &commands::startVexaRender, &menuHandler<&commands::startVexaRender>, kSeparator, true,  false, 1,      true,  false,         nullptr},
    {cmd::SyncOnce,        &commands::syncOnce,        &menuHandler<&commands::syncOnce>,        0,          true,  true,  2,      false, false,         nullptr},
    {cmd::LiveSync,        &commands::liveSync,        &menuHandler<&commands::liveSync>,        0,          true,  true,  3,      true,  false,         nullptr},
    {cmd::SyncView,        &commands::syncView,        &menuHandler<&commands::syncView>,        kSeparator, true,  true,  4,      true,  false,         nullptr},
    {cmd::SyncCamera,      &commands::syncCamera,      &menuHandler<&commands::syncCamera>,      0,          true,  true,  5,      false, false,         nullptr},
    {cmd::SyncLight,       &commands::syncLight,       &menuHandler<&commands::syncLight>,       0,          true,  true,  6,      false, false,         nullptr},
    {cmd::Export,          &commands::exportPackage,   &menuHandler<&commands::exportPackage>,   kSeparator, true,  false, 7,      false, false,         &reportPaletteExport},
    {cmd::Settings,        &commands::settings,        &menuHandler<&commands::settings>,        kSeparator, false, false, 8,      false, true,          nullptr},
    {cmd::About,           &commands::about,           &menuHandler<&commands::about>,           0,          false, false, 0,      false, false,         nullptr},
    {cmd::Help,            &commands::help,            &menuHandler<&commands::help>,            0,          false, false, 0,      false, false,         nullptr},
    {cmd::Toolbar,         &commands::toolbar,         &menuHandler<&commands::toolbar>,         0,          false, false, 0,      false, false,         nullptr},
}};
// clang-format on

GSErrCode runCommand(const CommandEntry& command, const API_MenuParams& params) {
    // The flag is tested first, so a command that need not wait never reaches the deferral. The
    // lambda refers to the entry, which must outlive the wait as the rows of kCommands do, but
    // copies params, since runFromPalette's block is a local that is gone by then.
    if (command.waitsForTransfer &&
        renderlink::deferUntilPassEnds([&command, params] { runCommand(command, params); })) {
        VEXA_LOG_INFO("Command {} waits for the running transfer.", params.menuItemRef.menuResID);
        // Here NoError means postponed, not done: the later run's result reaches nobody.
        return NoError;
    }
    try {
        return command.body(params);
    } catch (...) {
        VEXA_LOG_CAUGHT(err, "command {}: ", params.menuItemRef.menuResID);
    }
    return APIERR_GENERAL;
}

GSErrCode registerMenuCommands() {
    GSErrCode result = NoError;
    for (const CommandEntry& command : kCommands) {
        // The sum is computed as int and narrowed back; with the ids listed in Commands.hpp the
        // largest is 32515 + 30 = 32545, below the 16-bit limit of 32767.
        const auto promptId = static_cast<std::int16_t>(command.commandId + cmd::PromptIdOffset);
        result |= Host::registerMenu(command.commandId, promptId, 0, command.menuFlags);
    }
    return result;
}

GSErrCode installMenuHandlers() {
    GSErrCode result = NoError;
    for (const CommandEntry& command : kCommands) {
        // OR keeps any failure nonzero, but two different codes can blend into a third, so compare
        // the result only with NoError.
        result |= Host::installMenuHandler(command.commandId, command.handler);
    }
    return result;
}

void installPaletteCommands() {
    ui::PaletteCommands palette;
    palette.run = &runFromPalette;
    for (const CommandEntry& command : kCommands) {
        // About, Help and Toolbar have item 0 and get no control, which leaves eight.
        if (command.paletteItem != 0) {
            palette.controls.push_back(
                {command.paletteItem, command.commandId,
                 command.paletteCheck ? ui::PaletteControl::Kind::Check : ui::PaletteControl::Kind::Button,
                 command.paletteEnablingOnly, command.beforePaletteRun});
        }
    }
    ui::setPaletteCommands(std::move(palette));
}

void EnableSyncCommands(bool enabled) {
    for (const CommandEntry& command : kCommands) {
        // Start Vexa Render and Export also wait for transfers but are not sync commands, so their
        // enabled state stays as it was.
        if (command.syncCommand) {
            SetCommandEnabled(command.commandId, cmd::ItemIndex, enabled);
        }
    }
}

} // namespace vexac
