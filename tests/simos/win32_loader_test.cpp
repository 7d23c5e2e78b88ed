// Windows only: the DLLs a module imports are found beside it only through the loader's altered search
// path, which the host's load asks for; the plain search order looks beside the program instead.

#include "simos_test_support.hpp"

#include "sim/os/Library.hpp"
#include "sim/os/TempFolder.hpp"

#include <gtest/gtest.h>

namespace {

using namespace simos_test;

// Both tests copy the fixture library into a fresh folder and load the copy. The first puts the
// dependency beside it and tries two loads on the same files: the plain one must fail,
// loadLibraryFile must succeed. The second leaves the dependency out and looks at the error text
// instead.
TEST(Win32LoaderTest, TheDependencyBesideTheModuleIsFoundOnlyWithTheAlteredSearchPath) {
    const std::optional<sim::os::TempFolder> folder = sim::os::TempFolder::create("simos-loader-");
    ASSERT_TRUE(folder);
    const fs::path moduleFolder = folder->path() / L"J\u00fcrgen \u5f20";
    fs::create_directory(moduleFolder);
    const fs::path module = moduleFolder / fixtureLibrary().filename();
    fs::copy_file(fixtureLibrary(), module);
    fs::copy_file(fixtureDependency(), moduleFolder / fixtureDependency().filename());

    // Without these flags a failed load may open a message box and hold up the test run. The mode
    // belongs to the whole process, so it is put back afterwards.
    const UINT previousMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    const HMODULE plain = LoadLibraryW(module.c_str());
    // Read before any further system call, which could overwrite it.
    const DWORD plainError = GetLastError();
    SetErrorMode(previousMode);
    if (plain != nullptr) {
        FreeLibrary(plain);
    }
    EXPECT_EQ(plain, nullptr) << "the dependency was found without the module's folder";
    EXPECT_EQ(plainError, static_cast<DWORD>(ERROR_MOD_NOT_FOUND));

    std::string error;
    const sim::os::Library library = sim::os::loadLibraryFile(module, error);
    EXPECT_NE(library, nullptr) << error;
}

TEST(Win32LoaderTest, AModuleWhoseDependencyIsMissingIsRefusedWithTheSystemsReason) {
    const std::optional<sim::os::TempFolder> folder = sim::os::TempFolder::create("simos-loader-");
    ASSERT_TRUE(folder);
    const fs::path module = folder->path() / fixtureLibrary().filename();
    fs::copy_file(fixtureLibrary(), module);
    std::string error;
    EXPECT_EQ(sim::os::loadLibraryFile(module, error), nullptr);
    EXPECT_FALSE(error.empty());
    // Windows ends its message texts with a line break; the reason handed on must not contain one.
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

} // namespace
