// Materials converted together: the same records, names and files as one by one, texture files shared
// by several materials of one batch, host failures while reading, and the package pass over several
// batches.

#include "material_fixtures.hpp"
#include "mesh_journal.hpp"
#include "mesh_test_support.hpp"
#include "util/platform.hpp"
#include "vexac_Exporter/MAExporter.hpp"
#include "vexac_Exporter/MaterialBatch.hpp"
#include "vexac_Exporter/MaterialConversion.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mesh_test {
namespace {

namespace Data = ModelerAPI::Data;

Data::Material textured(std::int32_t index, std::string name, std::string textureName, std::int32_t width,
                        std::int32_t height, std::uint8_t seed) {
    Data::Material material = makeMaterial(index, std::move(name));
    material.texture = makeTexture(std::move(textureName), width, height, patternPixels(width, height, seed));
    return material;
}

// The document with the folder's text taken out, so that two folders' documents compare.
std::string documentWithoutFolder(const MeshUtil::MaterialDataPtr& record,
                                  const std::filesystem::path& folder) {
    std::string document = platform::utf16ToUtf8(record->xml);
    const std::string folderText = folder.string();
    for (std::size_t at = document.find(folderText); at != std::string::npos;
         at = document.find(folderText)) {
        document.erase(at, folderText.size());
    }
    return document;
}

TEST(MaterialBatch, GivesTheRecordsAndFilesOfConvertingOneByOne) {
    // Plain, textured, a second material on the first one's texture, a different texture with the same
    // stem, a map without rows, and a texture large enough to be compressed by its content.
    const MaterialModel model({
        makeMaterial(3, "Brick"),
        textured(4, "Oak", "C:\\Maps\\oak.jpg", 5, 3, 1),
        textured(5, "Oak again", "C:\\Maps\\oak.jpg", 5, 3, 1),
        textured(6, "Other oak", "D:\\oak.png", 2, 7, 2),
        textured(7, "Empty", "empty.jpg", 0, 4, 3),
        textured(8, "Large", "large.tif", 300, 280, 4),
    });
    TempFolder together("batch"), oneByOne("single");
    MeshUtil::TextureNameRegistry batchNames, singleNames;

    MeshUtil::MaterialBatch batch(together.path(), batchNames);
    for (std::int32_t position = 1; position <= 6; ++position) {
        ModelerAPI::AttributeIndex attribute;
        const ModelerAPI::Material material = model.read(position, &attribute);
        if (position % 2 == 0) {
            batch.add(material, attribute); // the live form
        } else {
            batch.add(material, attribute.GetIndex());
        }
    }
    ASSERT_EQ(batch.size(), 6u);
    const std::vector<MeshUtil::MaterialDataPtr> records = batch.convert();
    EXPECT_TRUE(batch.empty());

    ASSERT_EQ(records.size(), 6u);
    for (std::int32_t position = 1; position <= 6; ++position) {
        SCOPED_TRACE(position);
        ModelerAPI::AttributeIndex attribute;
        const ModelerAPI::Material material = model.read(position, &attribute);
        const MeshUtil::MaterialDataPtr single =
            MeshUtil::createMaterialData(material, attribute.GetIndex(), oneByOne.path(), singleNames);
        const MeshUtil::MaterialDataPtr& record = records[static_cast<std::size_t>(position - 1)];
        EXPECT_EQ(record->index, single->index);
        EXPECT_EQ(record->name, single->name);
        EXPECT_EQ(documentWithoutFolder(record, together.path()),
                  documentWithoutFolder(single, oneByOne.path()));
        ASSERT_EQ(record->texture == nullptr, single->texture == nullptr);
        if (record->texture) {
            EXPECT_EQ(record->texture->fileName, single->texture->fileName);
            const std::string file = platform::utf16ToUtf8(record->texture->fileName);
            const DecodedPng written = readPng(together.path() / file);
            ASSERT_TRUE(written.ok);
            EXPECT_EQ(written.argb, readPng(oneByOne.path() / file).argb);
        }
    }
    EXPECT_EQ(records[1]->texture->filePath, records[2]->texture->filePath);
    EXPECT_EQ(records[3]->texture->fileName, u"oak_6.png");
    EXPECT_EQ(records[4]->texture, nullptr);
    EXPECT_EQ(readPng(together.path() / "large.png").argb, patternPixels(300, 280, 4));
}

// Two materials of one batch whose textures share a name but not their pixels: as one by one, the file
// holds the later one's image and both records name it.
TEST(MaterialBatch, SharedFileHoldsTheLaterImage) {
    const MaterialModel model(
        {textured(1, "First", "wall.jpg", 4, 4, 10), textured(2, "Second", "wall.jpg", 4, 4, 20)});
    TempFolder folder("batch");
    MeshUtil::TextureNameRegistry names;
    MeshUtil::MaterialBatch batch(folder.path(), names);
    batch.add(model.read(1), 1);
    batch.add(model.read(2), 2);

    const std::vector<MeshUtil::MaterialDataPtr> records = batch.convert();

    ASSERT_TRUE(records[0]->texture && records[1]->texture);
    EXPECT_EQ(records[0]->texture->fileName, u"wall.png");
    EXPECT_EQ(records[1]->texture->fileName, u"wall.png");
    EXPECT_EQ(readPng(folder.path() / "wall.png").argb, patternPixels(4, 4, 20));
}

TEST(MaterialBatch, HostFailureWhileReadingLeavesTheBatchAsItWas) {
    const MaterialModel model({textured(1, "Oak", "oak.jpg", 2, 2, 1)});
    TempFolder folder("batch");
    MeshUtil::TextureNameRegistry names;
    MeshUtil::MaterialBatch batch(folder.path(), names);
    batch.add(model.read(1), 1);

    const ModelerAPI::Material unbound; // the host raises on every question
    EXPECT_THROW(batch.add(unbound, 2), GS::GSException);

    ASSERT_EQ(batch.size(), 1u);
    const std::vector<MeshUtil::MaterialDataPtr> records = batch.convert();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->name, u"Oak");
    EXPECT_EQ(readPng(folder.path() / "oak.png").argb, patternPixels(2, 2, 1));
}

// The package pass converts more materials than one batch holds: every one is sent in order, with its
// progress value, its document naming its own file.
TEST(MaterialBatch, PackagePassSendsEveryBatchInOrder) {
    resetRendererStandin();
    ProgressHost host;
    LogCapture log;
    TempFolder out("package");
    std::vector<Data::Material> materials;
    for (std::int32_t i = 1; i <= 40; ++i) {
        materials.push_back(textured(100 + i, "M" + std::to_string(i), "map" + std::to_string(i) + ".jpg", 3,
                                     2, static_cast<std::uint8_t>(i)));
    }
    const MaterialModel model(materials);
    WRL::MAExporter exporter(model.model);
    exporter.textureFolderPath = out.path() / "vexa_texture";
    exporter.session = renderer::rendererLibrary().CreateSession();

    EXPECT_TRUE(exporter.exportMaterials());

    const auto sent = callsNamed(journalOf(exporter.session), "AddMaterial");
    ASSERT_EQ(sent.size(), 40u);
    std::vector<std::int32_t> expectedValues;
    for (std::int32_t i = 1; i <= 40; ++i) {
        SCOPED_TRACE(i);
        const std::string file = "map" + std::to_string(i) + ".png";
        EXPECT_EQ(sent[static_cast<std::size_t>(i - 1)]["name"], "M" + std::to_string(i));
        EXPECT_NE(sent[static_cast<std::size_t>(i - 1)]["xml"].get<std::string>().find(file + "</Filepath>"),
                  std::string::npos);
        EXPECT_EQ(readPng(out.path() / "vexa_texture" / file).argb,
                  patternPixels(3, 2, static_cast<std::uint8_t>(i)));
        expectedValues.push_back(i);
    }
    EXPECT_EQ(host.values(), expectedValues);
    EXPECT_EQ(exporter.materials.size(), 40u);
    EXPECT_TRUE(log.problems().empty());
}

} // namespace
} // namespace mesh_test
