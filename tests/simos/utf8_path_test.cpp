// Paths from and to UTF-8 text on POSIX and on Windows: the text names the file the system lists by that
// name, whatever the letters (on Windows a narrow path would go through the ANSI code page instead).

#include "simos_test_support.hpp"

#include "sim/os/TempFolder.hpp"
#include "sim/os/Utf8Path.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace simos_test;

TEST(Utf8PathTest, TheTextNamesTheFileTheSystemListsByIt) {
    const std::vector<std::string> names{
        "plain.txt",
        "J\u00fcrgen \u5f20.txt", // Latin and CJK: no ANSI code page holds both
        "\u03a9\u03bc\u03ad\u03b3\u03b1 \u041f\u0440\u0438.txt", // Greek and Cyrillic
        "beyond the BMP \U0001F600.txt",                         // a surrogate pair in UTF-16
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::optional<sim::os::TempFolder> folder = sim::os::TempFolder::create("simos-utf8-");
        ASSERT_TRUE(folder);
        const fs::path file = folder->path() / sim::os::pathFromUtf8(name);
        std::ofstream(file, std::ios::binary) << name;

        std::vector<std::string> listed;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder->path())) {
            listed.push_back(sim::os::utf8Of(entry.path().filename()));
        }
        EXPECT_EQ(listed, std::vector<std::string>{name});
        EXPECT_EQ(readFile(file), name);
    }
}

} // namespace
