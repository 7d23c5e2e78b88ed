#pragma once
// What the renderer link and the commands both ask the host before a transfer: is the 3D window the
// active one, and which file is the project. Main thread only.

#include "HostAPI.hpp"

#include <optional>
#include <string>

namespace vexac {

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
