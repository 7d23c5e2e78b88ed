/*
 * Reads the project's camera elements from the host one by one, turns each into a pose and a field
 * of view, and adds it to the renderer's session as a scene. The scenes are added first and handed
 * over by one closing SendScenes call, which also runs when no camera could be read.
 */
#include "DirectLinker/CameraScenes.hpp"

#include "DirectLinker/CameraPose.hpp"
#include "ui/Messages.hpp"
#include "util/Log.hpp"
#include "util/platform.hpp"

#include "HostCalls.hpp"

#include <string>
#include <vector>

namespace renderlink {

std::optional<std::int32_t> sendCameraScenes(const std::u16string& projectFile, renderer::Session session) {
    const renderer::RendererLibrary& library = renderer::rendererLibrary();
    std::vector<API_Guid> cameras;
    if (const GSErrCode error = Host::getElementList(API_CameraID, &cameras); error != NoError) {
        VEXA_LOG_ERROR("The host could not list the camera elements: {:#x}.",
                       static_cast<std::uint32_t>(error));
        return std::nullopt;
    }
    if (cameras.empty()) {
        ui::ShowMessage(vexac::msg::noCamera);
        library.SendScenes(session, projectFile.c_str());
        return 0;
    }
    std::int32_t position = 0;
    for (const API_Guid& guid : cameras) {
        ++position; // an unreadable camera keeps its number
        // A fresh record for each camera, so nothing of the previous one remains; the GUID in its
        // header tells the host which element to read.
        API_Element element{};
        element.header.guid = guid;
        if (const GSErrCode error = Host::getElement(&element); error != NoError) {
            VEXA_LOG_WARN("Camera {} could not be read ({:#x}); it is left out.",
                          APIGuid2GSGuid(guid).ConvertToString(), static_cast<std::uint32_t>(error));
            continue;
        }
        const CameraPose pose = cameraPose(element.camera);
        const std::u16string name = platform::utf8ToUtf16("Camera " + std::to_string(position));
        const GS::UniString id = APIGuid2GSGuid(guid).ToUniString();
        library.AddScene(session, id.ToUStr(), name.c_str(), pose.data(),
                         sceneFieldOfView(element.camera.viewCone));
    }
    library.SendScenes(session, projectFile.c_str());
    // Counts unreadable cameras too: with the second of three unreadable, "Camera 1" and "Camera
    // 3" are sent and 3 is returned.
    return static_cast<std::int32_t>(cameras.size());
}

} // namespace renderlink
