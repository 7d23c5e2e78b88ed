// The scene package writer against the renderer stand-in and the simulated host's progress window: the
// archive read back with libzip, the progress values, cancel at every point the host is asked, failures,
// and the user's files beside the package.

#include "live_fixtures.hpp"
#include "material_fixtures.hpp"
#include "mesh_journal.hpp"
#include "package_test_support.hpp"
#include "support/TempFolder.hpp"
#include "support/files.hpp"
#include "vexac_Exporter/ScenePackage.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace package_test {
namespace {

using test_support::readFile;
using test_support::writeFile;
namespace Data = ModelerAPI::Data;

Data::Material textured(std::int32_t index, std::string name, std::string textureName, std::uint8_t seed) {
    Data::Material material = mesh_test::makeMaterial(index, std::move(name));
    material.texture =
        mesh_test::makeTexture(std::move(textureName), 4, 3, mesh_test::patternPixels(4, 3, seed));
    return material;
}

// One small element per material, so that every material is used.
Data::Model modelWith(std::vector<Data::Material> materials) {
    // Counted before the vector is moved from below.
    const auto count = static_cast<std::int32_t>(materials.size());
    // At least one element is generated even for an empty material list. The generated model's own
    // materials are then replaced by the given ones.
    Data::Model model =
        live_test::generatedModel(static_cast<std::uint32_t>(std::max(count, 1)), std::max(count, 1));
    model.materials = std::move(materials);
    return model;
}

// Five materials: textures on the second and fourth.
std::vector<Data::Material> fiveMaterials() {
    // The second texture's name carries a folder and a .jpg extension; in the package it becomes
    // "textures/brick.png". Different seeds give the two textures different pixels.
    return {mesh_test::makeMaterial(1, "Concrete"), textured(2, "Brick", "C:\\Maps\\brick.jpg", 1),
            mesh_test::makeMaterial(3, "Glass"), textured(4, "Oak", "oak.png", 2),
            mesh_test::makeMaterial(5, "Steel")};
}

class PackageWriter : public ::testing::Test {
protected:
    PackageWriter()
        : out("package-out"), scratch("package-tmp"), temporary("TMPDIR", scratch.path().string()) {
        mesh_test::resetRendererStandin();
    }

    WRL::PackageOutcome exportModel(Data::Model model, const std::filesystem::path& target) {
        auto data = std::make_shared<Data::Model>(std::move(model));
        ModelerAPI::Model hostModel;
        hostModel.Attach(data);
        // Each export gets a new exporter, so no state passes from one call to the next within a
        // test.
        WRL::MAExporter exporter(hostModel);
        const WRL::PackageOutcome outcome = WRL::exportScenePackage(exporter, target);
        // The exporter is still alive here, so the session must have been released by
        // exportScenePackage itself, not by the exporter's destructor.
        EXPECT_EQ(exporter.session, 0u) << "the session is released with the export";
        return outcome;
    }

    // Nothing of an export is left in the temporary folder.
    bool workFolderLeft() const { return !std::filesystem::is_empty(scratch.path()); }

    // The progress values of the packaging phase.
    std::vector<std::int32_t> packagingValues() const {
        // Walks the requests in time order and collects values only while the latest phase started
        // is "Almost done...", leaving out those of the earlier phases.
        std::vector<std::int32_t> values;
        bool packaging = false;
        for (const mesh_test::ProgressRequest& request : allRequests()) {
            if (request.code == Progress_StartPhase) {
                // Assigned at every phase start, so a later phase with another text would end the
                // collecting.
                packaging = request.text == "Almost done...";
            } else if (packaging && request.code == Progress_SetValue) {
                values.push_back(request.number);
            }
        }
        return values;
    }
    // The host hands out requests by one code at a time, so the lists are joined and put back in
    // order by their time stamps.
    std::vector<mesh_test::ProgressRequest> allRequests() const {
        std::vector<mesh_test::ProgressRequest> all;
        for (const auto code :
             {Progress_Open, Progress_StartPhase, Progress_SetValue, Progress_IsCanceled, Progress_Close}) {
            for (const auto& request : host.requests(code)) {
                all.push_back(request);
            }
        }
        // With equal time stamps the stable sort keeps the order of the code list, in which a
        // phase start comes before a progress value, so packagingValues does not assign such a
        // value to the previous phase.
        std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.at < b.at; });
        return all;
    }

    // The renderer calls of the newest session.
    static std::vector<nlohmann::json> sessionRecords() {
        const auto created = mesh_test::callsNamed(
            nlohmann::json::parse(vexa_standin::journalJson()).get<std::vector<nlohmann::json>>(),
            "CreateSession");
        if (created.empty()) {
            return {};
        }
        return mesh_test::journalOf(created.back()["result"].get<std::uint64_t>());
    }
    // The same, by name.
    static std::vector<std::string> sessionCalls() {
        std::vector<std::string> names;
        for (const auto& record : sessionRecords()) {
            names.push_back(record["call"].get<std::string>());
        }
        return names;
    }

    test_support::TempFolder out;
    test_support::TempFolder scratch;
    // Must be declared after scratch, whose path it takes, because members are initialised in
    // declaration order. On destruction the variable is restored before the folder is removed.
    mesh_test::ScopedEnvironment temporary;
    // Records over the whole test, so its counts add up across several exports.
    mesh_test::ProgressHost host;
    mesh_test::LogCapture log;
};

TEST_F(PackageWriter, ArchiveHoldsFolderTexturesInfoAndMeshInOrder) {
    std::vector<Data::Material> materials = fiveMaterials();
    // A texture shared by two materials is packed once; a name in another script keeps its name.
    materials.push_back(textured(6, "Oak again", "oak.png", 2));
    materials.push_back(textured(7, "Wall", "\u7816\u5899.jpg", 3));
    const auto target = out.path() / "house.vxa";

    ASSERT_EQ(exportModel(modelWith(std::move(materials)), target), WRL::PackageOutcome::Completed);

    bool opened = false;
    const std::vector<ArchiveEntry> entries = readArchive(target, &opened);
    ASSERT_TRUE(opened);
    const std::string chineseName = "textures/\xe7\xa0\x96\xe5\xa2\x99.png";
    // Fatal on a mismatch, because the checks below address entries by position.
    ASSERT_EQ(entryNames(entries),
              (std::vector<std::string>{"textures/", "textures/brick.png", "textures/oak.png", chineseName,
                                        "info.json", "1.vexamesh"}));
    EXPECT_EQ(entries[0].method, ZIP_CM_STORE);
    EXPECT_TRUE(entries[0].data.empty());
    // Starts at 1 because the folder entry at 0 has no data and is stored.
    for (std::size_t i = 1; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].method, ZIP_CM_DEFLATE) << entries[i].name;
    }
    // ASCII names are written as they are, without the UTF-8 mark; the other one carries it.
    for (const ArchiveEntry& entry : entries) {
        // Compares the name bytes in the central directory with the name libzip reports, so a
        // conversion by libzip would show up.
        EXPECT_EQ(entry.rawName, entry.name);
        EXPECT_EQ(entry.utf8Flag, entry.name == chineseName) << entry.name;
    }
    // Entry 2 is oak.png. It is written to disk to be decoded, and the pixels must equal the
    // pattern of seed 2.
    writeFile(out.path() / "oak-entry.png", entries[2].data);
    EXPECT_EQ(mesh_test::readPng(out.path() / "oak-entry.png").argb, mesh_test::patternPixels(4, 3, 2));
    EXPECT_TRUE(entries[4].data.starts_with("{\n\t\"productId\": \"")) << entries[4].data;
    EXPECT_TRUE(entries[5].data.starts_with("glTF")) << "the renderer's mesh file";
    const std::time_t now = std::time(nullptr);
    for (const ArchiveEntry& entry : entries) {
        EXPECT_LE(std::abs(now - entry.mtime), 120) << entry.name << " carries its file's time";
    }

    // The session: settings, export mode, save, end of export mode, released.
    const std::vector<std::string> calls = sessionCalls();
    // Guards the fixed positions below: the first two calls and the last three.
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls[0], "VexaSetSceneSettings");
    const nlohmann::json settings = sessionRecords().front();
    EXPECT_EQ(settings["unitScale"], 100.0); // centimetres of the renderer per host unit
    EXPECT_EQ(settings["upAxis"], 3);
    EXPECT_EQ(settings["flags"], 0);
    EXPECT_EQ(calls[1], "ExportStart");
    // Only the ends of the session are pinned; the calls in between depend on the model's content.
    const std::vector<std::string> tail(calls.end() - 3, calls.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"SaveToFile", "ExportEnd", "DestroySession"}));
    EXPECT_FALSE(workFolderLeft());
    EXPECT_TRUE(log.problems().empty());
}

// The materials' positions in the model are not their index order, so they are converted in another
// order than the archive holds their textures: ascending material index, whatever the names.
TEST_F(PackageWriter, TextureEntriesFollowTheMaterialIndexNotTheConversionOrder) {
    // Indices 9, 2 and 5 are out of order, and sorting by name would give ash, maple, zinc. Only
    // ascending index gives zinc (2), maple (5), ash (9).
    const auto target = out.path() / "order.vxa";
    ASSERT_EQ(exportModel(modelWith({textured(9, "Ash", "ash.png", 1), textured(2, "Zinc", "zinc.png", 2),
                                     textured(5, "Maple", "maple.png", 3)}),
                          target),
              WRL::PackageOutcome::Completed);
    EXPECT_EQ(entryNames(readArchive(target)),
              (std::vector<std::string>{"textures/", "textures/zinc.png", "textures/maple.png",
                                        "textures/ash.png", "info.json", "1.vexamesh"}));
}

// Each entry carries the last-write time of the file it was made from, not the time of packing.
TEST_F(PackageWriter, EntriesCarryTheirFilesOwnTimes) {
    // Just before packing, the texture files written by the export get a time long past.
    const std::time_t past = 1'000'000'000; // 2001-09-09, an even second (entries keep two-second steps)
    // The action runs inside exportModel when the packing phase starts: the textures are on disk
    // by then but not yet in the archive.
    host.onPhase("Almost done...", [&] {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(scratch.path())) {
            if (entry.path().extension() == ".png") {
                // The first value is the access time and the second the modification time, which
                // is the one the archive entry takes.
                const timespec times[2] = {{past, 0}, {past, 0}};
                // A fatal failure here leaves only the lambda; the export and the checks after it
                // still run.
                ASSERT_EQ(::utimensat(AT_FDCWD, entry.path().c_str(), times, 0), 0);
            }
        }
    });
    const auto target = out.path() / "times.vxa";
    ASSERT_EQ(exportModel(modelWith(fiveMaterials()), target), WRL::PackageOutcome::Completed);
    const std::time_t now = std::time(nullptr);
    const std::vector<ArchiveEntry> entries = readArchive(target);
    ASSERT_EQ(entryNames(entries), (std::vector<std::string>{"textures/", "textures/brick.png",
                                                             "textures/oak.png", "info.json", "1.vexamesh"}));
    EXPECT_LE(std::abs(entries[1].mtime - past), 2);
    EXPECT_LE(std::abs(entries[2].mtime - past), 2);
    EXPECT_LE(std::abs(now - entries[3].mtime), 120) << "written while packing";
    EXPECT_LE(std::abs(now - entries[4].mtime), 120) << "written while packing";
}

TEST_F(PackageWriter, ModelWithoutTexturesAsksAboutCancelOnceWhilePacking) {
    const auto target = out.path() / "plain.vxa";
    ASSERT_EQ(exportModel(modelWith({mesh_test::makeMaterial(1, "Concrete")}), target),
              WRL::PackageOutcome::Completed);
    EXPECT_EQ(entryNames(readArchive(target)),
              (std::vector<std::string>{"textures/", "info.json", "1.vexamesh"}));
    // With no texture to pack, there are no values between 1 and 60.
    EXPECT_EQ(packagingValues(), (std::vector<std::int32_t>{1, 60, 100}));
}

TEST_F(PackageWriter, ProgressOfFiveMaterialsWithTexturesOnTheSecondAndFourth) {
    ASSERT_EQ(exportModel(modelWith(fiveMaterials()), out.path() / "five.vxa"),
              WRL::PackageOutcome::Completed);
    // Each of the two textured materials adds one value, 20 and 40, to the 1, 60 and 100 of a
    // model without textures.
    EXPECT_EQ(packagingValues(), (std::vector<std::int32_t>{1, 20, 40, 60, 100}));
    // at(0) throws when no such request was made, which fails the test instead of reading past the
    // end.
    EXPECT_EQ(host.requests(Progress_Open).at(0).text, "Export VXA");
    EXPECT_EQ(host.requests(Progress_Open).at(0).number, 3);
    EXPECT_EQ(host.requests(Progress_Close).size(), 1u);
}

// Every cancel query of an export, answered "cancelled": the previous package stays byte for byte, no
// temporary item is left, the progress window closes and the session leaves export mode.
TEST_F(PackageWriter, CancelAtEveryQueryKeepsThePreviousPackage) {
    const auto target = out.path() / "house.vxa";
    ASSERT_EQ(exportModel(modelWith(fiveMaterials()), target), WRL::PackageOutcome::Completed);
    const std::string previous = readFile(target);
    // The uncancelled export sets the number of rounds: 5 materials, 2 textures and 1 after the
    // information file make 8 queries. A new query in the exporter is caught by the count below
    // and has to be added there.
    const std::size_t queries = host.requests(Progress_IsCanceled).size();
    ASSERT_EQ(queries, 5u + 2u + 1u) << "each material, each texture packed, after the information file";

    for (std::size_t k = 1; k <= queries; ++k) {
        SCOPED_TRACE("cancel at query " + std::to_string(k));
        // Takes over the function table from the fixture's host. Its destructor clears the table
        // without giving it back, so an export placed after this loop would no longer reach the
        // fixture's host.
        mesh_test::ProgressHost cancelling;
        cancelling.cancelAfter(static_cast<std::int32_t>(k));
        mesh_test::resetRendererStandin();
        EXPECT_EQ(exportModel(modelWith(fiveMaterials()), target), WRL::PackageOutcome::Cancelled);
        EXPECT_EQ(readFile(target), previous);
        EXPECT_FALSE(workFolderLeft());
        // Counts every item in the target folder, so a partly written archive left under another
        // name would be noticed.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out.path()), {}), 1)
            << "nothing but the package beside it";
        EXPECT_EQ(cancelling.requests(Progress_Close).size(), 1u);
        const std::vector<std::string> calls = sessionCalls();
        ASSERT_GE(calls.size(), 2u);
        EXPECT_EQ(std::vector<std::string>(calls.end() - 2, calls.end()),
                  (std::vector<std::string>{"ExportEnd", "DestroySession"}));
        // Even the last query comes before the mesh is saved, so a cancelled export never gets as
        // far as SaveToFile.
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "SaveToFile"), 0);
    }
}

TEST_F(PackageWriter, FailuresLeaveThePreviousPackageAndNoTemporaryItems) {
    const auto target = out.path() / "house.vxa";
    ASSERT_EQ(exportModel(modelWith(fiveMaterials()), target), WRL::PackageOutcome::Completed);
    const std::string previous = readFile(target);

    // The renderer library does not save the mesh file.
    vexa_standin::setConfigJson(R"({"saveFails": true})");
    // The save is attempted only after the textures were converted, so this failure leaves real
    // work files to clean up.
    EXPECT_EQ(exportModel(modelWith(fiveMaterials()), target), WRL::PackageOutcome::Failed);
    EXPECT_EQ(readFile(target), previous);
    EXPECT_FALSE(workFolderLeft());
    EXPECT_EQ(sessionCalls().back(), "DestroySession");
    // Clears the save failure; otherwise the next export could fail for that reason and the
    // exception would prove nothing.
    mesh_test::resetRendererStandin();

    // An exception out of the element pass.
    host.throwOnPhase("Exporting Mesh...");
    EXPECT_EQ(exportModel(modelWith(fiveMaterials()), target), WRL::PackageOutcome::Failed);
    EXPECT_EQ(readFile(target), previous);
    EXPECT_FALSE(workFolderLeft());
    host.throwOnPhase("");
    // One successful export, one failed save and one exception, all on the same host, give three.
    EXPECT_EQ(host.requests(Progress_Close).size(), 3u) << "closed after every export";
}

TEST_F(PackageWriter, ArchiveThatCannotBeMadeIsAFailure) {
    const std::filesystem::path occupied = out.path() / "taken.vxa";
    std::filesystem::create_directory(occupied); // the target is a folder
    writeFile(out.path() / "file", "x");
    // Three different obstacles: a parent folder that does not exist, a target that is itself a
    // folder, and a parent that is a regular file.
    const std::filesystem::path targets[] = {out.path() / "missing" / "house.vxa", occupied,
                                             out.path() / "file" / "house.vxa"};
    for (const auto& target : targets) {
        SCOPED_TRACE(target.string());
        EXPECT_EQ(exportModel(modelWith(fiveMaterials()), target), WRL::PackageOutcome::Failed);
        EXPECT_FALSE(workFolderLeft());
    }
    EXPECT_TRUE(std::filesystem::is_directory(occupied));
    // The folder in the target's place is neither replaced nor used to hold work files.
    EXPECT_TRUE(std::filesystem::is_empty(occupied));
}

TEST_F(PackageWriter, UserFilesBesideThePackageAreUntouched) {
    // This name and the next equal entries inside the package, so an export that built them beside
    // the target would overwrite the user's files.
    writeFile(out.path() / "info.json", "the user's own notes");
    writeFile(out.path() / "1.vexamesh", "the user's own mesh");
    std::filesystem::create_directory(out.path() / "vexa_texture");
    writeFile(out.path() / "vexa_texture" / "brick.png", "the user's own brick");

    ASSERT_EQ(exportModel(modelWith(fiveMaterials()), out.path() / "house.vxa"),
              WRL::PackageOutcome::Completed);

    EXPECT_EQ(readFile(out.path() / "info.json"), "the user's own notes");
    EXPECT_EQ(readFile(out.path() / "1.vexamesh"), "the user's own mesh");
    EXPECT_EQ(readFile(out.path() / "vexa_texture" / "brick.png"), "the user's own brick");
    // The count catches additions as well: an oak.png written here would make it 2.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out.path() / "vexa_texture"), {}), 1);
}

TEST_F(PackageWriter, UnicodeTargetPath) {
    // Both the folder and the file name lie outside ASCII, so the whole path has to survive down
    // to the archive library.
    const auto folder = out.path() / "\u0416\u0438\u043b\u043e\u0439 \u0434\u043e\u043c";
    std::filesystem::create_directory(folder);
    const auto target = folder / "\u623f\u5b50.vxa";
    ASSERT_EQ(exportModel(modelWith(fiveMaterials()), target), WRL::PackageOutcome::Completed);
    // The textures folder, two textures, the information file and the mesh.
    EXPECT_EQ(entryNames(readArchive(target)).size(), 5u);
}

} // namespace
} // namespace package_test
