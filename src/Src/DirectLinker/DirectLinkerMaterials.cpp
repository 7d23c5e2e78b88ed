// The synchroniser's material step.

#include "DirectLinker/DirectLinker.hpp"
#include "util/MessageCatalogue.hpp"

#include "DirectLinker/material_hash.hpp"
#include "util/Log.hpp"
#include "util/platform.hpp"
#include "util/setting_mgr.hpp"
#include "vexac_Exporter/Cancel.hpp"
#include "vexac_Exporter/MaterialBatch.hpp"

#include "HostCalls.hpp"

#include <map>
#include <system_error>
#include <vector>

namespace {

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
        folder = SettingMgr::getDefaultTextureFolderPath();
        makeFolder(folder);
    }
    return folder;
}

} // namespace

void DirectLinker::ExportAllMaterial() {
    textureFolder = textureFolderForPass();
    MeshUtil::MaterialMap stepMaterials;

    // Changed materials are read in batches whose texture files are encoded in parallel; each record is
    // then sent, followed by its progress value and the cancel query, as if converted one by one.
    struct Changed {
        GS::UniString name;
        std::int64_t hash = 0;
        std::int32_t position = 0;
    };
    MeshUtil::MaterialBatch batch(textureFolder, textureNames);
    std::vector<Changed> changed;
    // The hashes of the batch not yet sent, by name: a later material of the same name is compared with
    // them, as it would be with the recorded hash had the batch been sent one by one.
    std::map<GS::UniString, std::int64_t> batchHashes;
    const auto sendBatch = [&] {
        std::vector<MeshUtil::MaterialDataPtr> records = batch.convert();
        for (std::size_t k = 0; k < records.size(); ++k) {
            MeshUtil::MaterialDataPtr& record = records[k];
            const std::int64_t key = record->index;
            const bool whole = record->unwrittenTexture.empty();
            if (!whole) {
                VEXA_LOG_WARN("The texture file \"{}\" of material \"{}\" could not be written; it is "
                              "tried again next pass.",
                              platform::utf16ToUtf8(record->unwrittenTexture), changed[k].name.ToUtf8());
            }
            MeshUtil::sendAndKeepMaterial(session, stepMaterials, key, std::move(record));
            // Recorded only once sent whole: a material that failed to convert, or whose texture file
            // could not be written, is tried again next pass.
            if (whole) {
                materialHashes[changed[k].name] = changed[k].hash;
            }
            setProgressValue(changed[k].position);
            if (isProgressCanceled() == APIERR_CANCEL) {
                throw WRL::Cancel();
            }
        }
        changed.clear();
        batchHashes.clear();
    };

    const std::int32_t count = model->GetMaterialCount();
    startProgressPhase(vexac::text::createMaterialsPhase, count, true);
    for (std::int32_t i = 1; i <= count; ++i) {
        ModelerAPI::AttributeIndex attribute = MeshUtil::materialAtPosition(i);
        ModelerAPI::Material material;
        model->GetMaterial(attribute, &material);
        GS::UniString name = material.GetName();
        const std::int64_t hash = renderlink::recordedMaterialHash(renderlink::materialHash(material));
        if (const auto pending = batchHashes.find(name); pending != batchHashes.end()) {
            if (pending->second == hash) {
                continue;
            }
        } else if (const auto known = materialHashes.find(name);
                   known != materialHashes.end() && known->second == hash) {
            continue;
        }
        batch.add(material, attribute);
        batchHashes[name] = hash;
        changed.push_back({std::move(name), hash, i});
        if (batch.full()) {
            sendBatch();
        }
    }
    sendBatch();
    sentMaterials = std::move(stepMaterials);
}
