/*
 * Keeps the command state in two places: the mode flags live in one static object here, while
 * check marks and enabled bits live in the host's menu and are read anew on each query. The
 * setters read an item's flag word, change one bit and write it back. The window and project
 * checks let commands stop early, with a message if asked.
 */
#include "vexac/CommandState.hpp"

#include "ui/Messages.hpp"
#include "vexac/ResourceIds.hpp"

#include "HostCalls.hpp"

namespace vexac {

// Callers get a reference to the single instance, so a write through it is seen by every later
// reader.
ModeFlags& modes() {
    static ModeFlags flags;
    return flags;
}

void GetCommandFlags(std::int16_t commandId, std::int32_t itemIndex, bool* enabled, bool* checked) {
    // Starting from 0 means an item reads as enabled and unchecked if the host call leaves the
    // word untouched.
    std::uint32_t flags = 0;
    Host::getMenuItemFlags(API_MenuItemRef{commandId, itemIndex}, &flags);
    // Either pointer may be null when the caller needs only the other answer, as in
    // IsCommandChecked.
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
    // Only the check bit changes: a disabled item with word 0x1 becomes 0x3 when checked and 0x1
    // again when unchecked.
    flags = checked ? (flags | API_MenuItemChecked) : (flags & ~API_MenuItemChecked);
    return Host::setMenuItemFlags(ref, flags);
}

void SetCommandEnabled(std::int16_t commandId, std::int32_t itemIndex, bool enabled) {
    const API_MenuItemRef ref{commandId, itemIndex};
    std::uint32_t flags = 0;
    Host::getMenuItemFlags(ref, &flags);
    // The bit means disabled, so enabling clears it: 0x3 becomes 0x2 and the check mark stays.
    flags = enabled ? (flags & ~API_MenuItemDisabled) : (flags | API_MenuItemDisabled);
    Host::setMenuItemFlags(ref, flags);
}

bool IsCommandChecked(std::int16_t commandId) {
    bool checked = false;
    GetCommandFlags(commandId, cmd::ItemIndex, nullptr, &checked);
    return checked;
}

void EnableSyncCommands(bool enabled) {
    for (const std::int16_t command :
         {cmd::SyncOnce, cmd::LiveSync, cmd::SyncView, cmd::SyncCamera, cmd::SyncLight}) {
        SetCommandEnabled(command, cmd::ItemIndex, enabled);
    }
}

bool IsIn3DWindow(bool withMessage) {
    API_WindowInfo info{};
    if (Host::getCurrentWindow(&info) != NoError) {
        return false;
    }
    if (info.typeID == APIWind_3DModelID) {
        return true;
    }
    if (withMessage) {
        ui::ShowMessage(ui::msg::not3DWindow);
    }
    return false;
}

bool IsIn3DWindow(bool withMessage, API_ElementDBEventID mode) {
    // The mode affects only the message; the answer about the window is the same for all modes.
    return IsIn3DWindow(withMessage && mode == 3);
}

std::optional<ProjectFile> GetProjectFilePath(bool withMessage) {
    API_ProjectInfo info;
    if (Host::getProjectInfo(&info) != NoError) {
        return std::nullopt;
    }
    if (info.untitled) {
        if (withMessage) {
            ui::ShowMessage(ui::msg::notSaved);
        }
        return std::nullopt;
    }
    GS::UniString text;
    if (info.teamwork) {
        // The null test must come before ToURL is called through the pointer. A missing or
        // unconvertible location answers nothing without a message, unlike an untitled project.
        if (info.location_team == nullptr || info.location_team->ToURL(&text) != NoError) {
            return std::nullopt;
        }
    } else if (info.location == nullptr || info.location->ToPath(&text) != NoError) {
        return std::nullopt;
    }
    return ProjectFile{text.ToU16String(), info.teamwork};
}

} // namespace vexac
