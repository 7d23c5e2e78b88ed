// The executable's path and the dynamic loader, on every system.

#include "util/platform.hpp"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

// A library every installation has, and a function in it whose answer is known.
#ifdef _WIN32
constexpr const char* mathLibrary = "msvcrt.dll";
constexpr const char* missingLibrary = "vexa_no_such_library.dll";
#else
constexpr const char* mathLibrary = "libm.so.6";
constexpr const char* missingLibrary = "libvexa_no_such_library.so";
#endif

TEST(ExecutablePathTest, NamesThisTestProgram) {
    const std::filesystem::path path = platform::executablePath();
    ASSERT_TRUE(path.is_absolute()) << path;
    EXPECT_EQ(path.stem(), "test_platform");
    EXPECT_TRUE(std::filesystem::is_regular_file(path)) << path;
}

TEST(LoadLibraryTest, RefusesWhatIsNoLibrary) {
    const char* const names[] = {nullptr, "", missingLibrary};
    for (const char* name : names) {
        EXPECT_EQ(platform::loadLibrary(name), nullptr) << (name ? name : "<null>");
    }
}

TEST(LoadLibraryTest, FindsSymbolsOfALoadedLibrary) {
    const platform::LibraryHandle library = platform::loadLibrary(mathLibrary);
    ASSERT_NE(library, nullptr) << mathLibrary;

    using CosFunction = double (*)(double);
    void* symbol = platform::findSymbol(library, "cos");
    ASSERT_NE(symbol, nullptr);
    const auto cosine = reinterpret_cast<CosFunction>(symbol);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);

    EXPECT_EQ(platform::findSymbol(library, "vexa_no_such_symbol"), nullptr);
    EXPECT_EQ(platform::findSymbol(library, nullptr), nullptr);
    // A null handle must not turn into a search of the whole process.
    EXPECT_EQ(platform::findSymbol(nullptr, "cos"), nullptr);
}

} // namespace
