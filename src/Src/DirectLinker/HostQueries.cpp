/*
 * Asks the host for its current window and its project, and turns a failed call into false or
 * nullopt. Messages appear only for a window other than the 3D one and for an untitled project,
 * and only on request.
 */
#include "DirectLinker/HostQueries.hpp"

#include "DirectLinker/TransferMode.hpp"
#include "ui/Messages.hpp"

#include "HostCalls.hpp"

namespace vexac {

bool IsIn3DWindow(bool withMessage) {
    API_WindowInfo info{};
    if (Host::getCurrentWindow(&info) != NoError) {
        return false;
    }
    if (info.typeID == APIWind_3DModelID) {
        return true;
    }
    if (withMessage) {
        ui::ShowMessage(msg::not3DWindow);
    }
    return false;
}

bool IsIn3DWindow(bool withMessage, API_ElementDBEventID mode) {
    return IsIn3DWindow(withMessage && mode == kTransferFirst);
}

std::optional<ProjectFile> GetProjectFilePath(bool withMessage) {
    API_ProjectInfo info;
    if (Host::getProjectInfo(&info) != NoError) {
        return std::nullopt;
    }
    if (info.untitled) {
        if (withMessage) {
            ui::ShowMessage(msg::notSaved);
        }
        return std::nullopt;
    }
    GS::UniString text;
    // A team project's place comes from location_team as a URL, another project's from location as
    // a path; each pointer is tested for null before use.
    if (info.teamwork) {
        if (info.location_team == nullptr || info.location_team->ToURL(&text) != NoError) {
            return std::nullopt;
        }
    } else if (info.location == nullptr || info.location->ToPath(&text) != NoError) {
        return std::nullopt;
    }
    return ProjectFile{text.ToU16String(), info.teamwork};
}

} // namespace vexac
