// The loader on POSIX and on Windows: a module loaded by full path from a folder whose name the code page
// cannot hold, with its dependency beside it, as the host loads add-ons; symbols; unloading.

#include "simos_test_support.hpp"

#include "sim/os/Library.hpp"
#include "sim/os/TempFolder.hpp"
#include "sim/os/Utf8Path.hpp"

#include <gtest/gtest.h>

namespace {

using namespace simos_test;

using ValueFunction = int (*)();

// The fixture library and its dependency copied into a folder of their own.
class LibraryTest : public ::testing::Test {
protected:
    // Gives each test a module path that nothing has loaded yet. Both copies keep their file
    // names, since the module finds its dependency by name.
    void SetUp() override {
        ASSERT_TRUE(folder);
        moduleFolder = folder->path() / "J\u00fcrgen \u5f20";
        fs::create_directory(moduleFolder);
        fs::copy_file(fixtureLibrary(), moduleFolder / fixtureLibrary().filename());
        fs::copy_file(fixtureDependency(), moduleFolder / fixtureDependency().filename());
        module = moduleFolder / fixtureLibrary().filename();
    }

    // A Library held in a test body is destroyed before the fixture and this folder. Windows needs
    // that order, as it does not delete the file of a loaded module.
    std::optional<sim::os::TempFolder> folder = sim::os::TempFolder::create("simos-library-");
    fs::path moduleFolder;
    fs::path module;
};

TEST_F(LibraryTest, AModuleLoadsByFullPathWithTheDependencyBesideIt) {
    std::string error;
    const sim::os::Library library = sim::os::loadLibraryFile(module, error);
    ASSERT_NE(library, nullptr) << error;
    // The loader hands out an untyped address, so the cast must match the function's real
    // signature.
    const auto value =
        reinterpret_cast<ValueFunction>(sim::os::findSymbol(library.get(), "simosFixtureValue"));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value(), 42) << "the dependency's answer and one";
    // The loader names the very file it loaded.
    const fs::path file = sim::os::libraryFileOf(reinterpret_cast<const void*>(value));
    ASSERT_FALSE(file.empty());
    // Compares the files themselves and not the spelling of their paths, which the loader may
    // write differently.
    EXPECT_TRUE(fs::equivalent(file, module)) << file;
}

TEST_F(LibraryTest, AMissingSymbolOrLibraryGivesNull) {
    std::string error;
    const sim::os::Library library = sim::os::loadLibraryFile(module, error);
    ASSERT_NE(library, nullptr) << error;
    EXPECT_EQ(sim::os::findSymbol(library.get(), "simosNoSuchFunction"), nullptr);
    // Null must find nothing even while a module with this symbol is loaded; on Linux a plain
    // dlsym takes a null handle as a search through the global scope.
    EXPECT_EQ(sim::os::findSymbol(nullptr, "simosFixtureValue"), nullptr);
    EXPECT_TRUE(sim::os::libraryFileOf(nullptr).empty());
}

TEST_F(LibraryTest, TheLoaderTellsWhetherItStillHoldsTheModule) {
    EXPECT_FALSE(sim::os::isLibraryFileLoaded(module));
    std::string error;
    sim::os::Library library = sim::os::loadLibraryFile(module, error);
    ASSERT_NE(library, nullptr) << error;
    EXPECT_TRUE(sim::os::isLibraryFileLoaded(module));
    // The fixture's original has the same file name in another folder, so the answer must go by
    // the file and not by the name.
    EXPECT_FALSE(sim::os::isLibraryFileLoaded(fixtureLibrary())) << "another file of the same name";
    // Drops the only hold on the module, so the loader has to let it go.
    library.reset();
    EXPECT_FALSE(sim::os::isLibraryFileLoaded(module));
}

TEST_F(LibraryTest, ALoadedLibraryIsFoundByItsBareNameOnlyOnceLoaded) {
    const std::string name = sim::os::utf8Of(module.filename());
    // The file exists at this point, but the look-up must neither load it nor find it.
    EXPECT_EQ(sim::os::loadedLibraryNamed(name.c_str()), nullptr);
    std::string error;
    const sim::os::Library library = sim::os::loadLibraryFile(module, error);
    ASSERT_NE(library, nullptr) << error;
    void* named = sim::os::loadedLibraryNamed(name.c_str());
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(sim::os::findSymbol(named, "simosFixtureValue"),
              sim::os::findSymbol(library.get(), "simosFixtureValue"));
    // Without this the module would stay loaded after `library` is gone.
    sim::os::LibraryCloser{}(named); // the look-up's own hold
}

TEST_F(LibraryTest, WhatIsNoLibraryIsRefusedWithTheLoadersReason) {
    std::ofstream(moduleFolder / "text.apx") << "not a library\n";
    // One file exists but holds plain text, the other does not exist.
    for (const fs::path& file : {moduleFolder / "text.apx", moduleFolder / "missing.apx"}) {
        // New in each round, so that the first file's reason cannot stand in for a missing second
        // one.
        std::string error;
        EXPECT_EQ(sim::os::loadLibraryFile(file, error), nullptr) << file;
        EXPECT_FALSE(error.empty()) << file;
    }
}

} // namespace
