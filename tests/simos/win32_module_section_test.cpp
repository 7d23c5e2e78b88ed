// Windows only: a PE file's section table is trusted no further than the file reaches, and only PE32+
// images are read.

#include "simos_test_support.hpp"

#include "sim/os/ModuleSection.hpp"
#include "sim/os/TempFolder.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace simos_test;
using Result = sim::os::ModuleSectionRead::Result;

// The fixture reads the real fixture library into `image`, and each test damages a copy of those
// bytes. resultOf writes the copy to a file and returns what readModuleSection makes of it. The
// folder exists before SetUp runs, which stops the test if it could not be made.
class Win32ModuleSectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder);
        image = readFile(fixtureLibrary());
        ASSERT_GT(image.size(), 0x200u);
    }
    Result resultOf(const std::string& bytes) const {
        const fs::path file = folder->path() / "module.dll";
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        return sim::os::readModuleSection(file, ".vxrsrc").result;
    }

    std::optional<sim::os::TempFolder> folder = sim::os::TempFolder::create("simos-pe-");
    std::string image;
};

TEST_F(Win32ModuleSectionTest, ASectionThatReachesPastTheEndOfTheFileIsReported) {
    const std::size_t content = image.find("first document");
    ASSERT_NE(content, std::string::npos);
    // Keeps only "first" of the text, so the headers stay whole while the section's data breaks
    // off. The uncut image below shows that the cut alone makes the difference.
    EXPECT_EQ(resultOf(image.substr(0, content + 5)), Result::OutsideFile);
    EXPECT_EQ(resultOf(image), Result::Found);
}

TEST_F(Win32ModuleSectionTest, OnlyA64BitImageIsAModule) {
    IMAGE_DOS_HEADER dos{};
    std::memcpy(&dos, image.data(), sizeof dos);
    // The magic opens the optional header, after the 4-byte signature and the 20-byte file header:
    // with e_lfanew 0x80 it lies at 0x98.
    const std::size_t magic = static_cast<std::size_t>(dos.e_lfanew) + 4 + sizeof(IMAGE_FILE_HEADER);
    std::string pe32 = image;
    const WORD magic32 = IMAGE_NT_OPTIONAL_HDR32_MAGIC;
    std::memcpy(pe32.data() + magic, &magic32, sizeof magic32);
    EXPECT_EQ(resultOf(pe32), Result::NotAModule);

    std::string noSignature = image;
    noSignature[static_cast<std::size_t>(dos.e_lfanew)] = 'X';
    EXPECT_EQ(resultOf(noSignature), Result::NotAModule);
}

} // namespace
