// The start-up clean-up and the quit-time swap of update files, on every system, on a scratch folder
// laid out as the host installs the add-on:
//   {exe folder}/host.exe, {exe folder}/<renderer library>[.old|.new]
//   {exe folder}/VexaSync/XReadCfg.txt, VexaSync/VexaC/vexac_28_en.apx[.old|.new]

#include "renderer/RendererLibrary.hpp"
#include "support/TempFolder.hpp"
#include "support/files.hpp"
#include "vexac/UpdateFiles.hpp"

#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <ostream>
#include <string>

namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>; // path below the executable's folder -> content

const std::string library = renderer::kRendererLibraryFileName;
const std::string module = "VexaSync/VexaC/vexac_28_en.apx";
const std::string marker = "VexaSync/XReadCfg.txt";

enum class Step { cleanUp, swap };

struct UpdateCase {
    const char* name;
    Files before;
    Step step;
    bool swapped;               // what the swap answers
    std::optional<Files> after; // nullopt: the installation is left as it was

    // Failures name the case, not its bytes.
    friend void PrintTo(const UpdateCase& c, std::ostream* out) { *out << c.name; }
};

class UpdateFilesTest : public ::testing::TestWithParam<UpdateCase> {
protected:
    UpdateFilesTest() : exeFolder(tree / "Archicad 28") {}

    fs::path executable() const { return exeFolder / "host.exe"; }

    void lay(const Files& files) const {
        for (const auto& [name, content] : files) {
            test_support::writeFile(exeFolder / fs::path(name), content);
        }
    }

    Files files() const {
        Files result;
        for (const auto& entry : fs::recursive_directory_iterator(exeFolder)) {
            if (entry.is_regular_file()) {
                result[fs::relative(entry.path(), exeFolder).generic_string()] =
                    test_support::readFile(entry.path());
            }
        }
        return result;
    }

    test_support::TempFolder tree;
    fs::path exeFolder;
};

TEST_P(UpdateFilesTest, LeavesTheInstallationAsExpected) {
    const UpdateCase& c = GetParam();
    lay(c.before);
    if (c.step == Step::cleanUp) {
        vexac::removeLeftOverUpdateFiles(executable());
    } else {
        EXPECT_EQ(vexac::swapInUpdateFiles(executable()), c.swapped);
    }
    EXPECT_EQ(files(), c.after.value_or(c.before));
}

INSTANTIATE_TEST_SUITE_P(
    Installation, UpdateFilesTest,
    ::testing::Values(
        UpdateCase{"CleanUpRemovesTheFourUpdateFilesOnly",
                   {{"host.exe", "host"},
                    {library, "lib"},
                    {library + ".old", "lib0"},
                    {library + ".new", "lib2"},
                    {marker, ""},
                    {module, "m"},
                    {module + ".old", "m0"},
                    {module + ".new", "m2"},
                    {module + ".bak", "kept"}},
                   Step::cleanUp,
                   false,
                   Files{{"host.exe", "host"},
                         {library, "lib"},
                         {marker, ""},
                         {module, "m"},
                         {module + ".bak", "kept"}}},
        UpdateCase{"CleanUpOfAFreshInstallationChangesNothing",
                   {{"host.exe", "host"}, {library, "lib"}, {marker, ""}, {module, "m"}},
                   Step::cleanUp,
                   false,
                   std::nullopt},
        UpdateCase{"CleanUpWithoutRootFolderRemovesOnlyTheLibrarysFiles",
                   {{"host.exe", "host"},
                    {library, "lib"},
                    {library + ".old", "lib0"},
                    {library + ".new", "lib2"},
                    {module, "m"},
                    {module + ".old", "m0"},
                    {module + ".new", "m2"}},
                   Step::cleanUp,
                   false,
                   Files{{"host.exe", "host"},
                         {library, "lib"},
                         {module, "m"},
                         {module + ".old", "m0"},
                         {module + ".new", "m2"}}},
        UpdateCase{"SwapInBothKeepingThePreviousFiles",
                   {{"host.exe", "host"},
                    {library, "lib1"},
                    {library + ".new", "lib2"},
                    {marker, ""},
                    {module, "m1"},
                    {module + ".new", "m2"}},
                   Step::swap,
                   true,
                   Files{{"host.exe", "host"},
                         {library, "lib2"},
                         {library + ".old", "lib1"},
                         {marker, ""},
                         {module, "m2"},
                         {module + ".old", "m1"}}},
        // A swap whose previous copies were never cleaned up replaces them.
        UpdateCase{"SwapOverLeftOverOldCopies",
                   {{"host.exe", "host"},
                    {library, "lib1"},
                    {library + ".old", "lib0"},
                    {library + ".new", "lib2"},
                    {marker, ""},
                    {module, "m1"},
                    {module + ".old", "m0"},
                    {module + ".new", "m2"}},
                   Step::swap,
                   true,
                   Files{{"host.exe", "host"},
                         {library, "lib2"},
                         {library + ".old", "lib1"},
                         {marker, ""},
                         {module, "m2"},
                         {module + ".old", "m1"}}},
        UpdateCase{
            "SwapOfTheModuleAloneLeavesTheLibrary",
            {{"host.exe", "host"}, {library, "lib1"}, {marker, ""}, {module, "m1"}, {module + ".new", "m2"}},
            Step::swap,
            true,
            Files{{"host.exe", "host"},
                  {library, "lib1"},
                  {marker, ""},
                  {module, "m2"},
                  {module + ".old", "m1"}}},
        UpdateCase{"ALibraryReplacementAloneIsNotSwappedIn",
                   {{"host.exe", "host"},
                    {library, "lib1"},
                    {library + ".new", "lib2"},
                    {marker, ""},
                    {module, "m1"}},
                   Step::swap,
                   false,
                   std::nullopt},
        UpdateCase{"WithoutRootFolderNothingIsSwapped",
                   {{"host.exe", "host"},
                    {library, "lib1"},
                    {library + ".new", "lib2"},
                    {module, "m1"},
                    {module + ".new", "m2"}},
                   Step::swap,
                   false,
                   std::nullopt}),
    [](const ::testing::TestParamInfo<UpdateCase>& info) { return info.param.name; });

} // namespace
