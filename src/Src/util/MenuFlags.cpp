#include "util/MenuFlags.hpp"

#include "util/ResourceIds.hpp"

#include "HostCalls.hpp"

namespace vexac {

void GetCommandFlags(std::int16_t commandId, std::int32_t itemIndex, bool* enabled, bool* checked) {
    std::uint32_t flags = 0;
    Host::getMenuItemFlags(API_MenuItemRef{commandId, itemIndex}, &flags);
    if (enabled != nullptr) {
        *enabled = (flags & API_MenuItemDisabled) == 0;
    }
    if (checked != nullptr) {
        *checked = (flags & API_MenuItemChecked) != 0;
    }
}

GSErrCode SetCommandChecked(std::int16_t commandId, std::int32_t itemIndex, bool checked) {
    const API_MenuItemRef ref{commandId, itemIndex};
    std::uint32_t flags = 0;
    Host::getMenuItemFlags(ref, &flags);
    flags = checked ? (flags | API_MenuItemChecked) : (flags & ~API_MenuItemChecked);
    return Host::setMenuItemFlags(ref, flags);
}

void SetCommandEnabled(std::int16_t commandId, std::int32_t itemIndex, bool enabled) {
    const API_MenuItemRef ref{commandId, itemIndex};
    std::uint32_t flags = 0;
    Host::getMenuItemFlags(ref, &flags);
    flags = enabled ? (flags & ~API_MenuItemDisabled) : (flags | API_MenuItemDisabled);
    Host::setMenuItemFlags(ref, flags);
}

bool IsCommandChecked(std::int16_t commandId) {
    bool checked = false;
    GetCommandFlags(commandId, cmd::ItemIndex, nullptr, &checked);
    return checked;
}

} // namespace vexac
