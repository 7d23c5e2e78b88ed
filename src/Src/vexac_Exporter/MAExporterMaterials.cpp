// The package exporter's material pass.

#include "util/MessageCatalogue.hpp"
#include "vexac_Exporter/MAExporter.hpp"

#include "util/Log.hpp"
#include "util/PathText.hpp"
#include "util/TimedSection.hpp"
#include "vexac_Exporter/MaterialBatch.hpp"

#include "HostCalls.hpp"

#include <system_error>
#include <utility>

namespace WRL {

bool MAExporter::exportMaterials() {
    const auto timed = util::timedSection("Export materials");

    // The folder is made one level deep: the package writer's folder beside the package must exist.
    bool folderReady = true;
    std::error_code statusError;
    const auto status = std::filesystem::status(textureFolderPath, statusError);
    if (statusError || !std::filesystem::exists(status)) {
        std::error_code createError;
        std::filesystem::create_directory(textureFolderPath, createError);
        if (createError) {
            VEXA_LOG_WARN("{} not existed. {}", util::utf8Path(textureFolderPath), createError.message());
            folderReady = false;
        }
    }
    // Without a folder the materials are still converted and sent, only without their textures: the
    // geometry names every material, and the renderer must know each of them.
    const std::filesystem::path textureFolder = folderReady ? textureFolderPath : std::filesystem::path{};

    // Materials are read in batches whose texture files are encoded in parallel; each record is then
    // sent, followed by its progress value and the cancel query, as if converted one by one.
    MeshUtil::MaterialBatch batch(textureFolder, textureNames);
    std::int32_t sent = 0;
    const auto sendBatch = [&] {
        for (MeshUtil::MaterialDataPtr& record : batch.convert()) {
            const std::int32_t index = record->index;
            MeshUtil::sendAndKeepMaterial(session, materials, index, std::move(record));
            setProgressValue(++sent);
            if (isProgressCanceled() != NoError) {
                return false;
            }
        }
        return true;
    };

    const std::int32_t materialCount = model.GetMaterialCount();
    startProgressPhase(vexac::text::exportingMaterialsPhase, materialCount, true);
    for (std::int32_t i = 1; i <= materialCount; ++i) {
        ModelerAPI::AttributeIndex attribute = MeshUtil::materialAtPosition(i);
        ModelerAPI::Material material;
        try {
            model.GetMaterial(attribute, &material);
            batch.add(material, attribute.GetIndex());
        } catch (...) {
            // The materials before the failing one are sent, unless the user cancels meanwhile.
            if (!sendBatch()) {
                return false;
            }
            throw;
        }
        if (batch.full() && !sendBatch()) {
            return false;
        }
    }
    if (!sendBatch()) {
        return false;
    }
    return folderReady;
}

} // namespace WRL
