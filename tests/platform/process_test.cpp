// The executable's path and the dynamic loader.

#include "util/platform.hpp"

#include <cerrno>
#include <cmath>
#include <dlfcn.h>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

TEST(ExecutablePathTest, NamesThisTestProgram) {
    const std::filesystem::path path = platform::executablePath();
    ASSERT_TRUE(path.is_absolute()) << path;
    EXPECT_EQ(path.filename(), "test_platform");
    // argv[0] as the program was started, possibly relative to the unchanged working folder.
    EXPECT_TRUE(std::filesystem::equivalent(path, program_invocation_name)) << path;
}

TEST(LoadLibraryTest, RefusesWhatIsNoLibrary) {
    const char* const names[] = {nullptr, "", "libvexa_no_such_library.so", "/nonexistent/libm.so.6"};
    for (const char* name : names) {
        EXPECT_EQ(platform::loadLibrary(name), nullptr) << (name ? name : "<null>");
    }
}

TEST(LoadLibraryTest, FindsSymbolsOfALoadedLibrary) {
    const platform::LibraryHandle libm = platform::loadLibrary("libm.so.6");
    ASSERT_NE(libm, nullptr) << dlerror();

    using CosFunction = double (*)(double);
    void* symbol = platform::findSymbol(libm, "cos");
    ASSERT_NE(symbol, nullptr);
    const auto cosine = reinterpret_cast<CosFunction>(symbol);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);

    EXPECT_EQ(platform::findSymbol(libm, "vexa_no_such_symbol"), nullptr);
    EXPECT_EQ(platform::findSymbol(libm, nullptr), nullptr);
    // A null handle must not turn into a search of the whole process.
    EXPECT_EQ(platform::findSymbol(nullptr, "cos"), nullptr);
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
