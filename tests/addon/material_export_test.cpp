// The package exporter's material pass: what reaches the renderer stand-in, the texture folder, the
// collision rule across materials, and cancel through the simulated host's progress window.

#include "material_fixtures.hpp"
#include "mesh_journal.hpp"
#include "mesh_test_support.hpp"
#include "util/platform.hpp"
#include "vexac_Exporter/MAExporter.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace mesh_test {
namespace {

// Runs the exporter's material pass on a small model and checks its effects from several sides:
// the calls journalled by the renderer session, the exporter's own map of records, the PNG files,
// the progress requests and the log. Tests build the exporter with exporterFor, run the pass or
// register records directly, then read back what was sent. Sending and keeping are checked
// separately because they differ: the journal follows the host's order and includes repeats, while
// the map is sorted by attribute index and holds one record per index.
ModelerAPI::Data::Material texturedMaterial(std::int32_t index, std::string name, std::string textureName,
                                            std::uint8_t seed) {
    ModelerAPI::Data::Material m = makeMaterial(index, std::move(name));
    m.texture = makeTexture(std::move(textureName), 4, 3, patternPixels(4, 3, seed));
    return m;
}

class MaterialPass : public ::testing::Test {
protected:
    MaterialPass() : out("package") { resetRendererStandin(); }

    // An exporter on `materials` whose texture folder is `folder` (default: vexa_texture/ beside the
    // package).
    WRL::MAExporter& exporterFor(std::vector<ModelerAPI::Data::Material> materials,
                                 std::optional<std::filesystem::path> folder = std::nullopt) {
        // The model stays in a member so that it is still there while the exporter works on it.
        // The session is opened here, so each exporter starts with its own, and exporterFor must
        // run before sentNames or sentDocuments, which read the journal through it.
        fixture = std::make_unique<MaterialModel>(std::move(materials));
        exporter = std::make_unique<WRL::MAExporter>(fixture->model);
        exporter->textureFolderPath = folder ? *folder : out.path() / "vexa_texture/";
        exporter->session = renderer::rendererLibrary().CreateSession();
        return *exporter;
    }

    // Names come in the order of the AddMaterial calls, so an entry here and the one at the same
    // position in sentDocuments belong to the same call.
    std::vector<std::string> sentNames() const {
        std::vector<std::string> names;
        for (const auto& record : callsNamed(journalOf(exporter->session), "AddMaterial")) {
            names.push_back(record["name"].get<std::string>());
        }
        return names;
    }
    std::vector<std::string> sentDocuments() const {
        std::vector<std::string> documents;
        for (const auto& record : callsNamed(journalOf(exporter->session), "AddMaterial")) {
            documents.push_back(record["xml"].get<std::string>());
        }
        return documents;
    }

    TempFolder out;
    ProgressHost host;
    LogCapture log;
    // Declared before the exporter and therefore destroyed after it, so the model outlasts the
    // object built on it.
    std::unique_ptr<MaterialModel> fixture;
    std::unique_ptr<WRL::MAExporter> exporter;
};

TEST_F(MaterialPass, EveryMaterialIsConvertedSentAndKept) {
    // The indices 7, 3, -4 are out of order on purpose: sending must follow the model's order,
    // while the map sorts them as -4, 3, 7.
    WRL::MAExporter& pass =
        exporterFor({makeMaterial(7, "Brick"), texturedMaterial(3, "Oak", "C:\\Maps\\oak.jpg", 1),
                     makeMaterial(-4, "Glass")});

    EXPECT_TRUE(pass.exportMaterials());

    EXPECT_TRUE(std::filesystem::is_directory(out.path() / "vexa_texture"));
    EXPECT_EQ(sentNames(), (std::vector<std::string>{"Brick", "Oak", "Glass"}));
    ASSERT_EQ(pass.materials.size(), 3u);
    // Ascending attribute index, each record the one whose document was sent.
    EXPECT_EQ(pass.materials.begin()->first, -4);
    EXPECT_EQ(pass.materials.rbegin()->first, 7);
    // Oak is second in the model, so its document is at position 1, while its key in the map is
    // its attribute index 3.
    EXPECT_EQ(platform::utf16ToUtf8(pass.materials.at(3)->xml), sentDocuments()[1]);
    ASSERT_NE(pass.materials.at(3)->texture, nullptr);
    EXPECT_EQ(readPng(out.path() / "vexa_texture" / "oak.png").argb, patternPixels(4, 3, 1));
    EXPECT_NE(sentDocuments()[1].find("<DiffuseTexture><Filepath>"), std::string::npos);
    EXPECT_EQ(pass.FindMaterial(3), pass.materials.at(3));
    // An index that was not registered gives null.
    EXPECT_EQ(pass.FindMaterial(5), nullptr);

    // One phase covers the whole pass, with the number of materials as its total. Progress then
    // advances by one per material, and the cancel question is asked once for each.
    const auto phases = host.requests(Progress_StartPhase);
    ASSERT_EQ(phases.size(), 1u);
    EXPECT_EQ(phases[0].text, "Exporting Materials...");
    EXPECT_EQ(phases[0].number, 3);
    EXPECT_EQ(host.values(), (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(host.requests(Progress_IsCanceled).size(), 3u);
    EXPECT_TRUE(log.problems().empty());
}

// The pass makes its texture folder one level deep and never its missing parents. A folder it cannot
// make costs the textures, not the materials.
struct UnmakeableFolder {
    std::string name;
    bool parentIsAFile = false; // else the parent is missing
    std::string reason;         // the file system's text in the warning
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the struct's namespace.
// Without it a failing case would be shown as raw bytes.
void PrintTo(const UnmakeableFolder& folder, std::ostream* out) {
    *out << folder.name;
}

class MaterialPassWithoutFolder : public MaterialPass,
                                  public ::testing::WithParamInterface<UnmakeableFolder> {};

TEST_P(MaterialPassWithoutFolder, EveryMaterialIsStillSentWithoutTexture) {
    const UnmakeableFolder& c = GetParam();
    if (c.parentIsAFile) {
        // A plain file in place of the parent makes creation fail in a different way from a parent
        // that is absent.
        writeFile(out.path() / "parent", "x");
    }
    const std::filesystem::path folder = out.path() / "parent" / "vexa_texture";
    WRL::MAExporter& pass = exporterFor({texturedMaterial(1, "Oak", "oak.jpg", 1), makeMaterial(2, "Brick"),
                                         texturedMaterial(3, "Elm", "elm.jpg", 2)},
                                        folder);

    // False here does not mean that nothing was sent: the failed folder is reported through the
    // result while all three materials still go out.
    EXPECT_FALSE(pass.exportMaterials());

    EXPECT_EQ(sentNames(), (std::vector<std::string>{"Oak", "Brick", "Elm"}));
    for (const std::string& document : sentDocuments()) {
        EXPECT_EQ(document.find("DiffuseTexture"), std::string::npos);
    }
    ASSERT_EQ(pass.materials.size(), 3u);
    for (const auto& [key, record] : pass.materials) {
        EXPECT_EQ(record->texture, nullptr) << key;
    }
    EXPECT_FALSE(std::filesystem::exists(folder));
    // The only entry allowed is the "parent" file written by the test itself, so the count is 1 in
    // that case and 0 in the other.
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(out.path()), std::filesystem::directory_iterator()),
        c.parentIsAFile ? 1 : 0)
        << "no texture file may land anywhere else";
    const auto problems = log.problems();
    // Two of the three materials have textures, yet the folder is reported once and not per
    // texture.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].level, spdlog::level::warn);
    EXPECT_EQ(problems[0].function, "WRL::MAExporter::exportMaterials");
    EXPECT_EQ(problems[0].message, folder.string() + " not existed. " + c.reason);
}

// The reasons are the system's own error texts and must match them exactly, as they end the
// warning.
INSTANTIATE_TEST_SUITE_P(
    MaterialPass, MaterialPassWithoutFolder,
    ::testing::Values(UnmakeableFolder{"ParentIsAFile", true, "Not a directory"},
                      UnmakeableFolder{"ParentIsMissing", false, "No such file or directory"}),
    [](const ::testing::TestParamInfo<UnmakeableFolder>& info) { return info.param.name; });

TEST_F(MaterialPass, FolderNameTakenByAFileIsNotRecreated) {
    writeFile(out.path() / "vexa_texture", "x");
    // The folder is passed without the default's trailing slash, because with one the path would
    // no longer resolve to the plain file.
    WRL::MAExporter& pass =
        exporterFor({texturedMaterial(1, "Oak", "oak.jpg", 1)}, out.path() / "vexa_texture");

    // Since the name already exists, the pass neither fails nor warns, in contrast to a folder
    // that cannot be made. The texture is lost and the file keeps its content.
    EXPECT_TRUE(pass.exportMaterials());

    EXPECT_EQ(readFile(out.path() / "vexa_texture"), "x");
    EXPECT_EQ(pass.materials.at(1)->texture, nullptr);
    EXPECT_EQ(sentDocuments()[0].find("DiffuseTexture"), std::string::npos);
    EXPECT_TRUE(log.problems().empty());
}

TEST_F(MaterialPass, SameIndexTwiceSendsBothAndKeepsTheFirst) {
    WRL::MAExporter& pass = exporterFor({makeMaterial(5, "First"), makeMaterial(5, "Second")});

    EXPECT_TRUE(pass.exportMaterials());

    EXPECT_EQ(sentNames(), (std::vector<std::string>{"First", "Second"}));
    ASSERT_EQ(pass.materials.size(), 1u);
    // A later record with a key already in the map does not replace the first.
    EXPECT_EQ(pass.materials.at(5)->name, u"First");
}

TEST_F(MaterialPass, TexturesSharingAStemGetTheirOwnFiles) {
    WRL::MAExporter& pass = exporterFor({texturedMaterial(1, "A", "C:\\A\\wood.jpg", 10),
                                         texturedMaterial(2, "B", "D:\\B\\wood.png", 20),
                                         texturedMaterial(3, "C", "C:\\A\\wood.jpg", 10)});

    EXPECT_TRUE(pass.exportMaterials());

    const std::filesystem::path folder = out.path() / "vexa_texture";
    EXPECT_EQ(pass.materials.at(1)->texture->fileName, u"wood.png");
    // The suffix is the attribute index of the material that met the clash, here 2. The third
    // material names the same source texture as the first and so shares wood.png; both use seed
    // 10, so the pixels match whichever image is written last.
    EXPECT_EQ(pass.materials.at(2)->texture->fileName, u"wood_2.png");
    EXPECT_EQ(pass.materials.at(3)->texture->filePath, pass.materials.at(1)->texture->filePath);
    EXPECT_EQ(readPng(folder / "wood.png").argb, patternPixels(4, 3, 10));
    EXPECT_EQ(readPng(folder / "wood_2.png").argb, patternPixels(4, 3, 20));
    EXPECT_NE(sentDocuments()[1].find("wood_2.png</Filepath>"), std::string::npos);
}

TEST_F(MaterialPass, CancelAtTheThirdMaterial) {
    std::vector<ModelerAPI::Data::Material> materials;
    for (int i = 1; i <= 10; ++i) {
        materials.push_back(makeMaterial(100 + i, "M" + std::to_string(i)));
    }
    WRL::MAExporter& pass = exporterFor(materials);
    // The third answer is the one that cancels. M3 is nevertheless sent, kept and counted in the
    // progress, so the stop takes effect only before M4.
    host.cancelAfter(3);

    EXPECT_FALSE(pass.exportMaterials());

    EXPECT_EQ(sentNames(), (std::vector<std::string>{"M1", "M2", "M3"}));
    EXPECT_EQ(pass.materials.size(), 3u);
    EXPECT_EQ(host.values(), (std::vector<std::int32_t>{1, 2, 3}));
}

// The material pass, unlike the element traversal, takes any non-zero answer as a cancellation.
TEST_F(MaterialPass, AnyNonZeroCancelAnswerStops) {
    WRL::MAExporter& pass = exporterFor({makeMaterial(101, "M1"), makeMaterial(102, "M2")});
    host.cancelAfter(1, APIERR_GENERAL);

    EXPECT_FALSE(pass.exportMaterials());

    EXPECT_EQ(sentNames(), (std::vector<std::string>{"M1"}));
}

TEST_F(MaterialPass, RegisterMaterialSendsEveryTimeAndKeepsTheFirst) {
    WRL::MAExporter& pass = exporterFor({});
    auto first = std::make_shared<MeshUtil::MaterialData>();
    first->name = u"Brick";
    first->xml = u"<Material/>";
    // A copy with a new name but the same document, so only the name tells the two calls apart in
    // the journal.
    auto second = std::make_shared<MeshUtil::MaterialData>(*first);
    second->name = u"Brick 2";

    pass.RegisterMaterial(9, first);
    pass.RegisterMaterial(9, second);

    EXPECT_EQ(sentNames(), (std::vector<std::string>{"Brick", "Brick 2"}));
    // Compares pointers: the map must hold the very object registered first.
    EXPECT_EQ(pass.FindMaterial(9), first);
    // Path comparison goes element by element, so the trailing slash counts and must be kept as it
    // was set.
    EXPECT_EQ(pass.GetTextureFolder(), out.path() / "vexa_texture/");
}

} // namespace
} // namespace mesh_test
