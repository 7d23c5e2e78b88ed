// The synchroniser's material step.

#include "DirectLinker/DirectLinker.hpp"

#include "DirectLinker/material_hash.hpp"
#include "util/Log.hpp"
#include "util/platform.hpp"
#include "util/setting_mgr.hpp"
#include "vexac_Exporter/Cancel.hpp"
#include "vexac_Exporter/MaterialConversion.hpp"

#include "HostCalls.hpp"

#include <system_error>

namespace {

constexpr std::int32_t kMaterialType = static_cast<std::int32_t>(ModelerAPI::AttributeType::Material);
constexpr std::int32_t kByPosition = -2;

// Creates the folder and its missing parents unless it exists. The error of the creation, if any.
std::error_code makeFolder(const std::filesystem::path& folder) {
    std::error_code error;
    const auto status = std::filesystem::status(folder, error);
    if (!error && std::filesystem::exists(status)) {
        return {};
    }
    error.clear();
    std::filesystem::create_directories(folder, error);
    return error;
}

// The texture folder of this step: the setting, or the default folder when the setting's folder cannot
// be made. The setting itself stays as the user left it.
std::filesystem::path textureFolderForPass() {
    const std::string configured = SettingMgr::getTextureFolder();
    std::filesystem::path folder(platform::utf8ToUtf16(configured));
    if (const std::error_code error = makeFolder(folder)) {
        VEXA_LOG_WARN("Texture folder \"{}\" not existed and failed to create. {}", configured,
                      error.message());
        folder = std::filesystem::path(platform::utf8ToUtf16(SettingMgr::getDefaultTextureFolder()));
        makeFolder(folder);
    }
    return folder;
}

} // namespace

void DirectLinker::ExportAllMaterial() {
    const std::filesystem::path textureFolder = textureFolderForPass();
    MeshUtil::MaterialMap stepMaterials;

    const std::int32_t count = model->GetMaterialCount();
    startProgressPhase("create materials", count, true);
    for (std::int32_t i = 1; i <= count; ++i) {
        ModelerAPI::AttributeIndex attribute(kMaterialType, i, kByPosition);
        ModelerAPI::Material material;
        model->GetMaterial(attribute, &material);
        const GS::UniString name = material.GetName();
        const std::int64_t hash = renderlink::recordedMaterialHash(renderlink::materialHash(material));
        if (const auto known = materialHashes.find(name);
            known != materialHashes.end() && known->second == hash) {
            continue;
        }

        MeshUtil::MaterialDataPtr record =
            MeshUtil::createMaterialData(material, attribute, textureFolder, textureNames);
        if (record) {
            MeshUtil::sendAndKeepMaterial(session, stepMaterials, record->index, record);
            // Recorded only once sent: a material that failed to convert is tried again next pass.
            materialHashes[name] = hash;
        }
        setProgressValue(i);
        if (isProgressCanceled() == APIERR_CANCEL) {
            throw WRL::Cancel();
        }
    }
    sentMaterials = std::move(stepMaterials);
}
