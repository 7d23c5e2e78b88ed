/*
 * Turns the add-on's commands into host menu callbacks and hands them to the host from two
 * constant tables. registerMenuCommands walks one table to create the menu items, and
 * installMenuHandlers walks the other to attach the callbacks; the command id links an item to its
 * handler. When the host calls a handler, menuHandler runs the command and passes its result code
 * back.
 */
#include "vexac/MenuCommands.hpp"

#include "HostCalls.hpp"
#include "util/Log.hpp"
#include "vexac/Commands.hpp"
#include "vexac/ResourceIds.hpp"

#include <exception>

namespace vexac {

namespace {

using Command = GSErrCode (*)(const API_MenuParams&);

// The host calls a handler with the menu's parameter block; the handler hands it to the command and
// keeps exceptions away from the host.
template <Command command> GSErrCode menuHandler(const API_MenuParams* params) {
    // Checked ahead of the try because the catch blocks read params as well.
    if (params == nullptr) {
        return APIERR_GENERAL;
    }
    try {
        return command(*params);
    } catch (const std::exception& e) {
        VEXA_LOG_ERROR("command {}: {}", params->menuItemRef.menuResID, e.what());
    } catch (...) {
        VEXA_LOG_ERROR("command {}: Unkown exception.", params->menuItemRef.menuResID);
    }
    return APIERR_GENERAL;
}

} // namespace

// A new command needs a row here and in kMenuHandlers, and the array sizes must grow here and in
// the header.
const std::array<MenuRegistrationEntry, 11> kMenuRegistrationOrder{{
    {cmd::StartVexaRender, MenuFlag_SeparatorBefore},
    {cmd::SyncOnce, 0},
    {cmd::LiveSync, 0},
    {cmd::SyncView, MenuFlag_SeparatorBefore},
    {cmd::SyncCamera, 0},
    {cmd::SyncLight, 0},
    {cmd::Export, MenuFlag_SeparatorBefore},
    {cmd::Settings, MenuFlag_SeparatorBefore},
    {cmd::About, 0},
    {cmd::Help, 0},
    {cmd::Toolbar, 0},
}};

// The command is a template argument, so each row gets a plain function pointer that needs no
// captured state.
const std::array<MenuHandlerEntry, 11> kMenuHandlers{{
    {cmd::Settings, &menuHandler<&commands::settings>},
    {cmd::Export, &menuHandler<&commands::exportPackage>},
    {cmd::Help, &menuHandler<&commands::help>},
    {cmd::SyncOnce, &menuHandler<&commands::syncOnce>},
    {cmd::About, &menuHandler<&commands::about>},
    {cmd::SyncView, &menuHandler<&commands::syncView>},
    {cmd::StartVexaRender, &menuHandler<&commands::startVexaRender>},
    {cmd::SyncCamera, &menuHandler<&commands::syncCamera>},
    {cmd::Toolbar, &menuHandler<&commands::toolbar>},
    {cmd::SyncLight, &menuHandler<&commands::syncLight>},
    {cmd::LiveSync, &menuHandler<&commands::liveSync>},
}};

GSErrCode registerMenuCommands() {
    GSErrCode result = NoError;
    for (const auto& entry : kMenuRegistrationOrder) {
        // The sum is computed as int and narrowed back; Settings gives 32501 + 30 = 32531, within
        // the 16-bit range.
        const auto promptId = static_cast<std::int16_t>(entry.commandId + cmd::PromptIdOffset);
        result |= Host::registerMenu(entry.commandId, promptId, 0, entry.flags);
    }
    return result;
}

GSErrCode installMenuHandlers() {
    GSErrCode result = NoError;
    for (const auto& entry : kMenuHandlers) {
        // With several failures the codes' bits merge, so the result shows that something failed,
        // not which entry.
        result |= Host::installMenuHandler(entry.commandId, entry.handler);
    }
    return result;
}

} // namespace vexac
