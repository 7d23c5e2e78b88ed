#pragma once
// The add-on's state as the commands keep it: the menu's check marks and enabled flags plus four
// module-wide mode flags, and the precondition checks the commands share. Main thread only.

#include "HostAPI.hpp"

#include <cstdint>
#include <optional>
#include <string>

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

// Reads the command's flag word: enabled when bit 0x1 is clear, checked when bit 0x2 is set.
void GetCommandFlags(std::int16_t commandId, std::int32_t itemIndex, bool* enabled, bool* checked);
// Answers the host's result of writing the flags.
GSErrCode SetCommandChecked(std::int16_t commandId, std::int32_t itemIndex, bool checked);
void SetCommandEnabled(std::int16_t commandId, std::int32_t itemIndex, bool enabled);
bool IsCommandChecked(std::int16_t commandId);
// Sync Once, Live Sync, Sync View, Sync Camera and Sync Light, in this order.
void EnableSyncCommands(bool enabled);

// True in the 3D window. Otherwise, when asked to, tells the user to change to it. A failed host call
// answers false without a message.
bool IsIn3DWindow(bool withMessage);
// The transfer's form: the message only for the first transfer after Start.
bool IsIn3DWindow(bool withMessage, API_ElementDBEventID mode);

struct ProjectFile {
    std::u16string path; // the file's path, or the team project's location as a URL
    bool teamwork = false;
};
// The project's file. For an untitled project, tells the user "Document not saved." when asked to, and
// answers nothing.
std::optional<ProjectFile> GetProjectFilePath(bool withMessage);

} // namespace vexac
