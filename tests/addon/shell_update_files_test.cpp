// The add-on root folder search, the start-up clean-up of update files and the quit-time swap, on a
// real folder tree laid out like an installation:
//   {exe folder}/host.exe, libvexaplugin.so[.old|.new]
//   {exe folder}/{root}/XReadCfg.txt, {root}/VexaC/vexac_28_en.apx[.old|.new]

#include "renderer/RendererLibrary.hpp"
#include "support/TempFolder.hpp"
#include "support/files.hpp"
#include "vexac/UpdateFiles.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using test_support::readFile;
using test_support::writeFile;

class InstallationTree : public ::testing::Test {
protected:
    InstallationTree() : tree("install"), exeFolder(tree.path() / "Archicad 28") {
        writeFile(executable(), "host");
    }

    fs::path executable() const { return exeFolder / "host.exe"; }
    fs::path library(const char* suffix = "") const {
        return exeFolder / (std::string(renderer::kRendererLibraryFileName) + suffix);
    }
    fs::path module(const fs::path& root, const char* suffix = "") const {
        return root / "VexaC" / (std::string("vexac_28_en.apx") + suffix);
    }
    fs::path addRoot(const std::string& name) const {
        writeFile(exeFolder / name / "XReadCfg.txt", "");
        return exeFolder / name;
    }

    // Every regular file below the executable's folder with its content.
    std::map<std::string, std::string> files() const {
        std::map<std::string, std::string> result;
        for (const auto& entry : fs::recursive_directory_iterator(exeFolder)) {
            if (entry.is_regular_file()) {
                result[fs::relative(entry.path(), exeFolder).generic_string()] = readFile(entry.path());
            }
        }
        return result;
    }

    test_support::TempFolder tree;
    fs::path exeFolder;
};

TEST_F(InstallationTree, RootFolderIsTheSubfolderWithTheMarker) {
    EXPECT_EQ(vexac::findAddOnRootFolder(executable()), std::nullopt);

    writeFile(exeFolder / "Add-Ons" / "readme.txt", "");
    writeFile(exeFolder / "XReadCfg.txt", "");                       // beside the executable: not a subfolder
    writeFile(exeFolder / "Deep" / "Sub" / "XReadCfg.txt", "");      // two levels down: not searched
    fs::create_directories(exeFolder / "NotAFile" / "XReadCfg.txt"); // a folder by that name counts too
    EXPECT_EQ(vexac::findAddOnRootFolder(executable()), exeFolder / "NotAFile");

    fs::remove_all(exeFolder / "NotAFile");
    EXPECT_EQ(vexac::findAddOnRootFolder(executable()), std::nullopt);
    const fs::path root = addRoot("VexaSync");
    EXPECT_EQ(vexac::findAddOnRootFolder(executable()), root);
}

TEST_F(InstallationTree, LastMarkedFolderInEnumerationOrderWins) {
    for (const char* name : {"Alpha", "Omega", "Middle"}) {
        addRoot(name);
    }
    writeFile(exeFolder / "Unmarked" / "other.txt", "");
    fs::path last;
    for (const auto& entry : fs::directory_iterator(exeFolder)) {
        if (entry.is_directory() && fs::exists(entry.path() / "XReadCfg.txt")) {
            last = entry.path();
        }
    }
    EXPECT_EQ(vexac::findAddOnRootFolder(executable()), last);
}

TEST_F(InstallationTree, StartUpCleanUpRemovesTheFourUpdateFilesOnly) {
    const fs::path root = addRoot("VexaSync");
    for (const char* suffix : {"", ".old", ".new"}) {
        writeFile(module(root, suffix), std::string("module") + suffix);
        writeFile(library(suffix), std::string("library") + suffix);
    }
    writeFile(root / "VexaC" / "vexac_28_en.apx.bak", "kept");

    vexac::removeLeftOverUpdateFiles(executable());
    EXPECT_EQ(files(), (std::map<std::string, std::string>{{"host.exe", "host"},
                                                           {"libvexaplugin.so", "library"},
                                                           {"VexaSync/XReadCfg.txt", ""},
                                                           {"VexaSync/VexaC/vexac_28_en.apx", "module"},
                                                           {"VexaSync/VexaC/vexac_28_en.apx.bak", "kept"}}));

    // A fresh installation: nothing to remove, nothing changes.
    const auto before = files();
    vexac::removeLeftOverUpdateFiles(executable());
    EXPECT_EQ(files(), before);
}

TEST_F(InstallationTree, WithoutRootFolderOnlyTheLibraryFilesAreRemoved) {
    const fs::path unmarked = exeFolder / "VexaSync";
    for (const char* suffix : {"", ".old", ".new"}) {
        writeFile(module(unmarked, suffix), "module");
        writeFile(library(suffix), "library");
    }
    vexac::removeLeftOverUpdateFiles(executable());
    EXPECT_TRUE(fs::exists(module(unmarked, ".old")));
    EXPECT_TRUE(fs::exists(module(unmarked, ".new")));
    EXPECT_FALSE(fs::exists(library(".old")));
    EXPECT_FALSE(fs::exists(library(".new")));
    EXPECT_TRUE(fs::exists(library()));
}

TEST_F(InstallationTree, QuitSwapsInBothReplacementsKeepingThePreviousFiles) {
    const fs::path root = addRoot("VexaSync");
    writeFile(module(root), "module v1");
    writeFile(module(root, ".new"), "module v2");
    writeFile(library(), "library v1");
    writeFile(library(".new"), "library v2");

    EXPECT_TRUE(vexac::swapInUpdateFiles(executable()));
    EXPECT_EQ(files(),
              (std::map<std::string, std::string>{{"host.exe", "host"},
                                                  {"libvexaplugin.so", "library v2"},
                                                  {"libvexaplugin.so.old", "library v1"},
                                                  {"VexaSync/XReadCfg.txt", ""},
                                                  {"VexaSync/VexaC/vexac_28_en.apx", "module v2"},
                                                  {"VexaSync/VexaC/vexac_28_en.apx.old", "module v1"}}));

    // The next start removes the previous files and keeps the new ones.
    vexac::removeLeftOverUpdateFiles(executable());
    EXPECT_EQ(readFile(module(root)), "module v2");
    EXPECT_EQ(readFile(library()), "library v2");
    EXPECT_FALSE(fs::exists(module(root, ".old")));
    EXPECT_FALSE(fs::exists(library(".old")));
}

TEST_F(InstallationTree, QuitWithoutModuleReplacementMovesNothing) {
    const fs::path root = addRoot("VexaSync");
    writeFile(module(root), "module v1");
    writeFile(library(), "library v1");
    writeFile(library(".new"), "library v2"); // a library replacement alone is not swapped in
    const auto before = files();

    EXPECT_FALSE(vexac::swapInUpdateFiles(executable()));
    EXPECT_EQ(files(), before);

    fs::remove_all(root / "XReadCfg.txt"); // no root folder: the module's ".new" cannot be found
    writeFile(module(root, ".new"), "module v2");
    const auto unmarked = files();
    EXPECT_FALSE(vexac::swapInUpdateFiles(executable()));
    EXPECT_EQ(files(), unmarked);
}

TEST_F(InstallationTree, ModuleReplacementAloneLeavesTheLibraryInPlace) {
    const fs::path root = addRoot("VexaSync");
    writeFile(module(root), "module v1");
    writeFile(module(root, ".new"), "module v2");
    writeFile(library(), "library v1");

    EXPECT_TRUE(vexac::swapInUpdateFiles(executable()));
    EXPECT_EQ(readFile(module(root)), "module v2");
    EXPECT_EQ(readFile(module(root, ".old")), "module v1");
    EXPECT_EQ(readFile(library()), "library v1");
    EXPECT_FALSE(fs::exists(library(".old")));
}

// When the system cannot tell the executable's path, the library's names would be relative to the
// current folder: nothing there may be deleted or renamed.
TEST_F(InstallationTree, UnknownExecutablePathTouchesNothingInTheCurrentFolder) {
    writeFile(library(".old"), "old library");
    writeFile(library(".new"), "new library");
    const fs::path previous = fs::current_path();
    fs::current_path(exeFolder);
    vexac::removeLeftOverUpdateFiles(fs::path());
    const bool swapped = vexac::swapInUpdateFiles(fs::path());
    fs::current_path(previous);
    EXPECT_FALSE(swapped);
    EXPECT_EQ(readFile(library(".old")), "old library");
    EXPECT_EQ(readFile(library(".new")), "new library");
}

TEST(PathBuffer, PathsThatDoNotFitAreRecognised) {
    EXPECT_TRUE(vexac::fitsPathBuffer(fs::path("/") / std::string(258, 'a')));  // 259 characters
    EXPECT_FALSE(vexac::fitsPathBuffer(fs::path("/") / std::string(259, 'a'))); // 260: no room for NUL
    // Counted in wide characters, not bytes: 200 CJK characters are 600 bytes but fit.
    std::string cjk;
    for (int i = 0; i < 200; ++i) {
        cjk += "\xe6\x96\x87";
    }
    EXPECT_TRUE(vexac::fitsPathBuffer(fs::path("/") / cjk));
}

// A long folder name pushes some of the paths past the buffer: they are left alone, never shortened into
// a name that may belong to another file.
TEST_F(InstallationTree, PathsLongerThanTheBufferAreSkipped) {
    const std::size_t used = (exeFolder / "").u16string().size();
    ASSERT_LT(used + 60, vexac::kPathBufferLength) << "temporary folder too deep for this test";
    // "{root}/VexaC/vexac_28_en.apx.new" is 26 characters after the root folder's name.
    const std::size_t fitting = vexac::kPathBufferLength - 1 - used - 26;
    const fs::path longRoot = addRoot(std::string(fitting, 'r'));
    writeFile(module(longRoot), "module v1");
    writeFile(module(longRoot, ".new"), "module v2");
    ASSERT_EQ(module(longRoot, ".new").u16string().size(), vexac::kPathBufferLength - 1);
    EXPECT_TRUE(vexac::swapInUpdateFiles(executable()));
    EXPECT_EQ(readFile(module(longRoot)), "module v2");

    // One character more and the marker still fits but the module's ".new" does not: no swap, no delete.
    fs::remove_all(longRoot);
    const fs::path tooLong = addRoot(std::string(fitting + 1, 'r'));
    writeFile(module(tooLong), "module v1");
    writeFile(module(tooLong, ".new"), "module v2");
    writeFile(module(tooLong, ".old"), "module v0");
    ASSERT_EQ(vexac::findAddOnRootFolder(executable()), tooLong);
    EXPECT_FALSE(vexac::swapInUpdateFiles(executable()));
    vexac::removeLeftOverUpdateFiles(executable());
    EXPECT_EQ(readFile(module(tooLong)), "module v1");
    EXPECT_EQ(readFile(module(tooLong, ".new")), "module v2");
    EXPECT_EQ(readFile(module(tooLong, ".old")), "module v0");
}

} // namespace
