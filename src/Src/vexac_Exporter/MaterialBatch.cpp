#include "vexac_Exporter/MaterialBatch.hpp"
#include "util/IndexThreads.hpp"

#include "util/platform.hpp"
#include "vexac_Exporter/MaterialConversion.hpp"
#include "vexac_Exporter/TextureExport.hpp"

#include <boost/property_tree/ptree.hpp>

#include <algorithm>
#include <exception>
#include <execution>
#include <map>
#include <optional>
#include <thread>
#include <utility>

namespace MeshUtil {

namespace pt = boost::property_tree;

namespace {

// A batch is converted once it holds this many textures (enough to spread over the processors with some
// left to even out their sizes) or this many materials (a pass reports progress only as the records
// are sent).
constexpr std::size_t batchTextures = 16;
constexpr std::size_t batchMaterials = 64;

// Runs `work` on every item in parallel; the first exception in item order is rethrown once all have
// run.
template <typename Item, typename Work> void forEachInParallel(std::vector<Item>& items, Work work) {
#if VEXA_WITHOUT_TBB
    // Without the threading library behind the standard parallel algorithms (Windows), on the add-on's
    // own threads, which keep the exceptions themselves.
    util::forEachIndexOnThreads(items.size(), std::max(2u, std::thread::hardware_concurrency()),
                                [&](std::size_t i) { work(items[i]); });
#else
    // An exception may not leave a parallel algorithm's task (the process would end), so each is kept.
    std::vector<std::exception_ptr> failures(items.size());
    std::vector<std::size_t> positions(items.size());
    for (std::size_t i = 0; i < positions.size(); ++i) {
        positions[i] = i;
    }
    std::for_each(std::execution::par, positions.begin(), positions.end(), [&](std::size_t i) {
        try {
            work(items[i]);
        } catch (...) {
            failures[i] = std::current_exception();
        }
    });
    for (const std::exception_ptr& failure : failures) {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
#endif
}

} // namespace

struct MaterialBatch::PendingMaterial {
    std::shared_ptr<MaterialData> record; // index, name and type; the rest once converted
    pt::ptree materialTree;
    std::optional<PendingTexture> texture;
    pt::ptree textureTree; // Filepath, left empty until the file is written, then Brightness ... Rotation
    TextureDataPtr written;
};

MaterialBatch::MaterialBatch(std::filesystem::path textureFolder, TextureNameRegistry& names)
    : textureFolder(std::move(textureFolder)), names(names) {}

MaterialBatch::~MaterialBatch() = default;

std::size_t MaterialBatch::size() const {
    return pending.size();
}

bool MaterialBatch::full() const {
    return textureCount >= batchTextures || pending.size() >= batchMaterials;
}

void MaterialBatch::add(const ModelerAPI::Material& material, MaterialIndex index) {
    PendingMaterial entry;
    auto record = std::make_shared<MaterialData>();
    record->index = index.value;
    record->attributeIndex = index.value;
    record->name = material.GetName().ToU16String();
    record->type = material.GetType();
    entry.record = std::move(record);
    writeMaterialProperties(material, entry.materialTree);

    if (material.HasTexture()) {
        ModelerAPI::Texture texture;
        material.GetTexture(&texture);
        entry.texture = prepareTexture(texture, index, textureFolder, names);
        if (entry.texture) {
            entry.textureTree.add("Filepath", "");
            writeTextureProperties(material, texture, entry.textureTree);
        }
    }
    if (entry.texture) {
        ++textureCount;
    }
    pending.push_back(std::move(entry));
}

std::vector<MaterialDataPtr> MaterialBatch::convert() {
    std::vector<PendingMaterial> converting = std::exchange(pending, {});
    textureCount = 0;

    // Textures that share a file (one texture used by several materials) are written one after the other,
    // in the order added, as one by one; different files are written at the same time.
    std::vector<std::vector<PendingMaterial*>> byFile;
    std::map<std::u16string, std::size_t> fileGroup;
    for (PendingMaterial& entry : converting) {
        if (entry.texture) {
            const auto [at, added] = fileGroup.try_emplace(entry.texture->record.filePath, byFile.size());
            if (added) {
                byFile.emplace_back();
            }
            byFile[at->second].push_back(&entry);
        }
    }
    forEachInParallel(byFile, [](const std::vector<PendingMaterial*>& writers) {
        for (PendingMaterial* entry : writers) {
            entry->written = writeTexture(*entry->texture);
            if (!entry->written) {
                entry->record->unwrittenTexture = entry->texture->record.filePath;
            }
            entry->texture.reset();
        }
    });

    forEachInParallel(converting, [](PendingMaterial& entry) {
        if (entry.written) {
            entry.textureTree.put("Filepath", platform::utf16ToUtf8(entry.written->filePath));
            entry.materialTree.add_child("DiffuseTexture", entry.textureTree);
            entry.record->texture = entry.written;
        }
        entry.record->xml = materialDocument(entry.materialTree);
    });

    std::vector<MaterialDataPtr> records;
    records.reserve(converting.size());
    for (PendingMaterial& entry : converting) {
        records.push_back(std::move(entry.record));
    }
    return records;
}

} // namespace MeshUtil
