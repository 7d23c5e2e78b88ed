/*
 * Runs one synchronisation pass: it prepares the session on a first transfer, connects, then sends
 * materials and after them elements. The session handle and the records of what was sent outlive
 * the pass, which lets later passes send only changes. Scope guards undo the connection and the
 * progress window on every way out, a cancel exception included. The remaining methods lend the
 * session and the material records to the mesh export.
 */
#include "DirectLinker/DirectLinker.hpp"
#include "util/MessageCatalogue.hpp"

#include "DirectLinker/HostQueries.hpp"
#include "DirectLinker/TransferMode.hpp"
#include "DirectLinker/renderer_start.hpp"
#include "ui/Messages.hpp"
#include "util/Log.hpp"
#include "util/ScopeAction.hpp"
#include "util/TimedSection.hpp"

#include "HostCalls.hpp"

#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace {

// Materials, element export and the deletion of vanished elements; the last phase is started only
// when there is something to delete.
constexpr std::int32_t kProgressPhases = 3;

// The message for a connection status other than kLinkReady and kLinkUpdating; those two let the pass go
// on.
std::string connectionMessage(std::int32_t status) {
    switch (status) {
    case renderer::kLinkRendererOutdated:
    case renderer::kLinkRendererFolderUnknown:
        return std::string(vexac::msg::installNewestText);
    case renderer::kLinkRendering2:
    case renderer::kLinkRendering4:
    case renderer::kLinkRendering5:
        return std::string(vexac::msg::retryAfterRenderingText);
    case renderer::kLinkSessionLost:
    case renderer::kLinkDisconnected:
        return std::string(vexac::msg::disconnectedText);
    default:
        return renderlink::unknownErrorText();
    }
}

} // namespace

namespace renderlink {

void showConnectionMessage(std::int32_t status) {
    ui::ShowMessageText(vexac::dlg::ConnectError, GS::UniString(connectionMessage(status)));
}

} // namespace renderlink

DirectLinker::DirectLinker(const ModelerAPI::Model* model) : model(model) {}

DirectLinker::~DirectLinker() = default;

PassOutcome DirectLinker::SyncScene(API_ElementDBEventID mode) {
    const auto timed = util::timedSection("Sync scene");
    const renderer::RendererLibrary& library = renderer::rendererLibrary();

    if (mode == kTransferFirst) {
        materialHashes.clear(); // a new link gets every material again
        const std::optional<vexac::ProjectFile> project = vexac::GetProjectFilePath(true);
        if (!project) {
            // Left before a session is created or any setting is sent; only the material hashes
            // have been cleared.
            return PassOutcome::NotSaved;
        }
        // A session still open from an earlier link is reused, so a repeated first transfer does
        // not create a second one.
        if (session == 0) {
            session = library.CreateSession();
        }
        MeshUtil::sendSceneSettings(session);
        library.SetGenMatInstances(session, true);
        library.SetModelFilePath(session, project->path.c_str());
    }

    const std::int32_t status = library.VexaProcessedSyncConnect(session);
    // Filled only for kLinkReady: with kLinkUpdating the pass goes on but does not disconnect at
    // its end. It is declared before the progress window's guard and so is destroyed after it: the
    // window closes first, then the link is disconnected.
    std::optional<util::ScopeAction<std::function<void()>>> disconnect;
    if (status == renderer::kLinkReady) {
        // The handle is captured by value, so the guard does not depend on the member, which
        // CloseSession sets to 0.
        disconnect.emplace([&library, s = session] { library.DisConnect(s); });
    }
    if (status != renderer::kLinkReady && status != renderer::kLinkUpdating) {
        VEXA_LOG_WARN("The renderer refused the connection: status {}.", status);
        if (status == renderer::kLinkSessionLost) {
            // The renderer lost the session: every node must be sent again to a new one. The caller
            // resets the link and then tells the user.
            sentElements.clear();
            // Leaves the handle at 0, so the next first transfer creates a new session. The last
            // generation can stay as it is: with the set of sent elements empty, each valid
            // element counts as new whatever its generation id.
            CloseSession();
            return PassOutcome::SessionLost;
        }
        renderlink::showConnectionMessage(status);
        return PassOutcome::Refused;
    }

    std::optional<util::ScopeAction<std::function<void()>>> progressWindow;
    if (mode == kTransferFirst || mode == kTransferFull) {
        openProgressWindow(vexac::text::syncProgressTitle, kProgressPhases, 0);
        progressWindow.emplace([] { closeProgressWindow(); });
    }
    // Must come before the elements: it replaces the material records that FindMaterial searches.
    ExportAllMaterial();
    SyncElements(mode);
    return PassOutcome::Sent;
}

void DirectLinker::CloseSession() {
    // Zero means no session, so a repeated call does nothing.
    if (session != 0) {
        renderer::rendererLibrary().DestroySession(session);
        session = 0;
    }
}

MeshUtil::MaterialDataPtr DirectLinker::FindMaterial(std::int64_t key) const {
    return MeshUtil::findMaterialIn(sentMaterials, key);
}

void DirectLinker::RegisterMaterial(std::int64_t key, MeshUtil::MaterialDataPtr material) {
    // Adds to the map that FindMaterial reads; the next completed material step replaces that map
    // as a whole.
    MeshUtil::sendAndKeepMaterial(session, sentMaterials, key, std::move(material));
}

void DirectLinker::AddTriangles(std::int32_t vertexCount, const char16_t* materialName,
                                const float* positions, const float* normals, const float* uvs) {
    MeshUtil::sendTriangles(session, vertexCount, materialName, positions, normals, uvs);
}

std::filesystem::path DirectLinker::GetTextureFolder() const {
    return textureFolder;
}
