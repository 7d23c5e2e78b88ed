// Named sections read from a module file in the platform's format (ELF, PE): the content exactly, long
// names, and the files that are no module or are cut short.

#include "simos_test_support.hpp"

#include "sim/os/ModuleSection.hpp"
#include "sim/os/TempFolder.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace simos_test;
using Result = sim::os::ModuleSectionRead::Result;

TEST(ModuleSectionTest, SectionsOfTheFixtureLibraryAreReadByName) {
    struct Case {
        const char* name;
        Result result;
        std::string bytes;
    };
    const Case cases[] = {
        {".vxrsrc", Result::Found, std::string("first document\0second document\0", 31)},
        {".vexa_long_section", Result::Found, std::string("in a section with a long name\0", 30)},
        {".vxrsr", Result::Absent, ""}, // a name is matched whole
        {".absent", Result::Absent, ""},
    };
    for (const Case& c : cases) {
        const sim::os::ModuleSectionRead read = sim::os::readModuleSection(fixtureLibrary(), c.name);
        EXPECT_EQ(read.result, c.result) << c.name;
        EXPECT_EQ(read.bytes.substr(0, c.bytes.size()), c.bytes) << c.name;
        // The assembler pads a PE section with zeros to its alignment; the file's much larger alignment is
        // not part of it. ELF sections are exact.
        const std::string padding = read.bytes.substr(std::min(read.bytes.size(), c.bytes.size()));
        EXPECT_EQ(padding, std::string(padding.size(), '\0')) << c.name;
        EXPECT_LE(padding.size(), std::string(sim::os::kModuleFormatName) == "PE" ? 15u : 0u) << c.name;
    }
}

TEST(ModuleSectionTest, FilesThatAreNoModuleOrAreCutShortAreToldApart) {
    const std::optional<sim::os::TempFolder> folder = sim::os::TempFolder::create("simos-sections-");
    ASSERT_TRUE(folder);
    const fs::path text = folder->path() / "text.apx";
    std::ofstream(text)
        << "{\"strings\": []} and more than a module's first header holds, to be sure of it\n";
    // Cut after the first header (ELF's, or PE's DOS header): the headers it points to are gone.
    const fs::path cut = folder->path() / "cut.apx";
    std::ofstream(cut, std::ios::binary) << readFile(fixtureLibrary()).substr(0, 64);
    struct Case {
        fs::path file;
        Result result;
    };
    for (const Case& c : {Case{text, Result::NotAModule}, Case{cut, Result::Truncated},
                          Case{folder->path() / "missing.apx", Result::Unreadable}}) {
        const sim::os::ModuleSectionRead read = sim::os::readModuleSection(c.file, ".vxrsrc");
        EXPECT_EQ(read.result, c.result) << c.file;
        EXPECT_TRUE(read.bytes.empty()) << c.file;
    }
}

} // namespace
