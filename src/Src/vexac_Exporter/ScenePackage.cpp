#include "vexac_Exporter/ScenePackage.hpp"
#include "util/Boundary.hpp"
#include "util/MessageCatalogue.hpp"

#include "util/Log.hpp"
#include "util/PathText.hpp"
#include "util/ScopeAction.hpp"
#include "util/TimedSection.hpp"
#include "util/WorkFolder.hpp"
#include "vexac_Exporter/Cancel.hpp"
#include "vexac_Exporter/InfoFile.hpp"
#include "vexac_Exporter/PackageArchive.hpp"

#include "GSRoot.hpp"
#include "HostCalls.hpp"

#include <exception>
#include <string>
#include <system_error>
#include <unordered_set>

namespace WRL {

namespace {

constexpr std::int32_t kProgressPhases = 3; // materials, mesh, packaging

// The package's own renderer session, in export mode between begin() and end(). However the export
// ends, a session still exporting is taken out of export mode, and the session is destroyed.
class ExportSession {
public:
    explicit ExportSession(MAExporter& exporter) : exporter(exporter), library(renderer::rendererLibrary()) {
        exporter.session = library.CreateSession();
    }
    ~ExportSession() {
        try {
            end();
            if (exporter.session != 0) {
                library.DestroySession(exporter.session);
            }
        } catch (...) {
            // The renderer has nothing more to tell about a session that is going.
        }
        exporter.session = 0;
    }
    ExportSession(const ExportSession&) = delete;
    ExportSession& operator=(const ExportSession&) = delete;

    void begin() {
        MeshUtil::sendSceneSettings(exporter.session);
        library.ExportStart(exporter.session);
        exporting = true;
    }
    void end() {
        if (exporting) {
            exporting = false;
            library.ExportEnd(exporter.session);
        }
    }

private:
    MAExporter& exporter;
    const renderer::RendererLibrary& library;
    bool exporting = false;
};

bool userCancelled() {
    return isProgressCanceled() != NoError;
}

// The archive: the folder entry, each texture file once (in ascending material order), the information
// file and the mesh file the renderer saves.
PackageOutcome packScene(MAExporter& exporter, ExportSession& session) {
    const auto timed = util::timedSection("Zip vxa");
    startProgressPhase(vexac::text::almostDonePhase, 100, true);
    setProgressValue(1);

    std::string error;
    const std::unique_ptr<PackageArchive> archive = PackageArchive::create(exporter.packagePath, &error);
    if (!archive) {
        VEXA_LOG_ERROR("Cannot create the package {}: {}", util::utf8Path(exporter.packagePath), error);
        return PackageOutcome::Failed;
    }
    const auto archiveFailed = [&] {
        VEXA_LOG_ERROR("Package {}: {}", util::utf8Path(exporter.packagePath), archive->lastError());
        return PackageOutcome::Failed;
    };
    if (!archive->addFolder("textures")) {
        return archiveFailed();
    }

    std::unordered_set<std::u16string> packedTextures;
    const auto materialCount = static_cast<std::int64_t>(exporter.materials.size());
    std::int64_t n = 0;
    for (const auto& [key, material] : exporter.materials) {
        ++n;
        if (!material || !material->texture || packedTextures.contains(material->texture->fileName)) {
            continue;
        }
        const MeshUtil::TextureData& texture = *material->texture;
        if (!archive->addFile(textureEntryName(texture.fileName), std::filesystem::path(texture.filePath))) {
            return archiveFailed();
        }
        packedTextures.insert(texture.fileName);
        setProgressValue(static_cast<std::int32_t>(n * 50 / materialCount));
        if (userCancelled()) {
            return PackageOutcome::Cancelled;
        }
    }

    if (!writeInfoFile(exporter.infoFilePath)) {
        VEXA_LOG_ERROR("Cannot write {}", util::utf8Path(exporter.infoFilePath));
        return PackageOutcome::Failed;
    }
    if (!archive->addFile("info.json", exporter.infoFilePath)) {
        return archiveFailed();
    }
    setProgressValue(60);
    if (userCancelled()) {
        return PackageOutcome::Cancelled;
    }

    renderer::rendererLibrary().SaveToFile(exporter.session, exporter.meshFilePath.u16string().c_str());
    // The library answers nothing: the file it was to write tells whether it did.
    std::error_code statusError;
    if (!std::filesystem::is_regular_file(exporter.meshFilePath, statusError)) {
        VEXA_LOG_ERROR("The renderer library did not save the mesh file {}",
                       util::utf8Path(exporter.meshFilePath));
        return PackageOutcome::Failed;
    }
    if (!archive->addFile("1.vexamesh", exporter.meshFilePath) || !archive->close()) {
        return archiveFailed();
    }
    session.end();
    setProgressValue(100);
    return PackageOutcome::Completed;
}

} // namespace

PackageOutcome exportScenePackage(MAExporter& exporter, const std::filesystem::path& targetPath) {
    const auto timed = util::timedSection("Export scene");

    // The temporary items never lie beside the package: files of the same names there are the user's.
    const util::WorkFolder work("vexa-export-");
    if (!work.valid()) {
        return PackageOutcome::Failed;
    }
    exporter.packagePath = targetPath;
    exporter.textureFolderPath = work.path() / "vexa_texture/";
    exporter.infoFilePath = work.path() / "info.json";
    exporter.meshFilePath = work.path() / "1.vexamesh";

    ExportSession session(exporter);
    session.begin();

    openProgressWindow(vexac::text::exportProgressTitle, kProgressPhases, 0);
    const util::ScopeAction closeProgress([] { closeProgressWindow(); });

    // A texture folder that cannot be made, or a cancel here, does not stop the export: the later steps
    // ask about cancel again.
    exporter.exportMaterials();
    try {
        exporter.exportElements();
    } catch (const Cancel&) {
        throw; // the command's cancel code
    } catch (...) {
        VEXA_LOG_CAUGHT(critical, "Export elements: ");
        return PackageOutcome::Failed;
        return PackageOutcome::Failed;
    }
    return packScene(exporter, session);
}

} // namespace WRL
