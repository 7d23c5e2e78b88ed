// The executable's path and the dynamic loader on POSIX: /proc and dlopen's binding.

#include "util/platform.hpp"

#include <cerrno>
#include <dlfcn.h>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

// argv[0] as the program was started, possibly relative to the unchanged working folder.
TEST(ExecutablePathTest, IsTheProgramThatWasStarted) {
    const std::filesystem::path path = platform::executablePath();
    EXPECT_TRUE(std::filesystem::equivalent(path, program_invocation_name)) << path;
}

TEST(LoadLibraryTest, RefusesAPathToNothing) {
    EXPECT_EQ(platform::loadLibrary("/nonexistent/libm.so.6"), nullptr);
}

// Libraries load with local binding: their symbols do not leak into the process's global scope,
// where they could clash with the host's own.
TEST(LoadLibraryTest, KeepsTheLibrarysSymbolsLocal) {
    const char* name = "libz.so.1";
    if (dlopen(name, RTLD_NOW | RTLD_NOLOAD) != nullptr) {
        GTEST_SKIP() << name << " is already part of this process";
    }
    const platform::LibraryHandle zlib = platform::loadLibrary(name);
    if (zlib == nullptr) {
        GTEST_SKIP() << name << " is not installed";
    }
    EXPECT_NE(platform::findSymbol(zlib, "zlibVersion"), nullptr);
    EXPECT_EQ(dlsym(RTLD_DEFAULT, "zlibVersion"), nullptr);
}

} // namespace
