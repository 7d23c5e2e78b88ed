// Windows only: what differs from POSIX in paths. Drive letters and backslashes in the folders the
// system names, and the host's 260-character path buffers in the update-file swap.

#include "support/TempFolder.hpp"
#include "support/files.hpp"
#include "util/platform.hpp"
#include "vexac/UpdateFiles.hpp"

#include <cstdlib>
#include <cwctype>
#include <gtest/gtest.h>
#include <string>

namespace {

namespace fs = std::filesystem;
using test_support::readFile;
using test_support::writeFile;

// "X:\..." as the system spells a local path.
bool isDriveLetterPath(const std::wstring& path) {
    return path.size() > 3 && iswalpha(path[0]) && path[1] == L':' && path[2] == L'\\' &&
           path.find(L'/') == std::wstring::npos;
}

TEST(Win32PathsTest, ExecutablePathHasADriveLetterBackslashesAndExe) {
    const fs::path path = platform::executablePath();
    EXPECT_TRUE(isDriveLetterPath(path.wstring())) << path;
    EXPECT_EQ(path.extension(), ".exe");
}

TEST(Win32PathsTest, AppDataFoldersAreTheProfilesOwn) {
    const fs::path roaming = platform::roamingAppDataFolder();
    const fs::path local = platform::localAppDataFolder();
    EXPECT_TRUE(isDriveLetterPath(roaming.wstring())) << roaming;
    EXPECT_TRUE(isDriveLetterPath(local.wstring())) << local;
    // The profile's folders exist, unlike the POSIX ones before first use.
    EXPECT_TRUE(fs::is_directory(roaming)) << roaming;
    EXPECT_TRUE(fs::is_directory(local)) << local;
    if (const char* appData = std::getenv("APPDATA")) {
        EXPECT_TRUE(fs::equivalent(roaming, appData)) << roaming << " / " << appData;
    }
    if (const char* localAppData = std::getenv("LOCALAPPDATA")) {
        EXPECT_TRUE(fs::equivalent(local, localAppData)) << local << " / " << localAppData;
    }
}

// The executable's path as the host may hand it over: with forward slashes, or with a drive letter in
// the other case. The installation's files are found all the same.
TEST(Win32PathsTest, UpdateFilesAreFoundWhateverTheSeparators) {
    test_support::TempFolder tree;
    const fs::path exeFolder = tree / "Archicad 28";
    writeFile(exeFolder / "host.exe", "host");
    writeFile(exeFolder / "VexaSync" / "XReadCfg.txt", "");
    writeFile(exeFolder / "VexaSync" / "VexaC" / "vexac_28_en.apx", "m1");
    writeFile(exeFolder / "VexaSync" / "VexaC" / "vexac_28_en.apx.new", "m2");
    writeFile(exeFolder / "vexaplugin.dll", "lib1");
    writeFile(exeFolder / "vexaplugin.dll.new", "lib2");

    std::wstring forward = (exeFolder / "host.exe").wstring();
    for (wchar_t& c : forward) {
        c = c == L'\\' ? L'/' : c;
    }
    forward[0] = static_cast<wchar_t>(iswupper(forward[0]) ? towlower(forward[0]) : towupper(forward[0]));

    EXPECT_TRUE(vexac::swapInUpdateFiles(fs::path(forward)));
    EXPECT_EQ(readFile(exeFolder / "VexaSync" / "VexaC" / "vexac_28_en.apx"), "m2");
    EXPECT_EQ(readFile(exeFolder / "VexaSync" / "VexaC" / "vexac_28_en.apx.old"), "m1");
    EXPECT_EQ(readFile(exeFolder / "vexaplugin.dll"), "lib2");
    EXPECT_EQ(readFile(exeFolder / "vexaplugin.dll.old"), "lib1");

    vexac::removeLeftOverUpdateFiles(fs::path(forward));
    EXPECT_FALSE(fs::exists(exeFolder / "VexaSync" / "VexaC" / "vexac_28_en.apx.old"));
    EXPECT_FALSE(fs::exists(exeFolder / "vexaplugin.dll.old"));
    EXPECT_EQ(readFile(exeFolder / "vexaplugin.dll"), "lib2");
}

// The host's path buffers hold 260 wide characters with the terminating NUL: a file whose path needs
// more is never swapped or deleted (the host would see a shortened name, which may be another file).
TEST(Win32PathsTest, UpdateFilesOf260CharactersOrMoreAreLeftAlone) {
    test_support::TempFolder tree;
    const fs::path exeFolder = tree / "Archicad 28";
    writeFile(exeFolder / "host.exe", "host");
    const std::size_t used = (exeFolder / "").wstring().size();
    ASSERT_LT(used + 60, vexac::kPathBufferLength) << "temporary folder too deep for this test";
    // "{root}\VexaC\vexac_28_en.apx.new" is 26 characters after the root folder's name.
    const std::size_t fitting = vexac::kPathBufferLength - 1 - used - 26;
    const auto module = [&](const fs::path& root, const char* suffix) {
        return root / "VexaC" / (std::string("vexac_28_en.apx") + suffix);
    };

    const fs::path fits = exeFolder / std::string(fitting, 'r');
    writeFile(fits / "XReadCfg.txt", "");
    writeFile(module(fits, ""), "m1");
    writeFile(module(fits, ".new"), "m2");
    ASSERT_EQ(module(fits, ".new").wstring().size(), vexac::kPathBufferLength - 1);
    EXPECT_TRUE(vexac::swapInUpdateFiles(exeFolder / "host.exe"));
    EXPECT_EQ(readFile(module(fits, "")), "m2");
    fs::remove_all(fits);

    // One character more: the marker still fits, the module's ".new" (260 characters) does not.
    const fs::path tooLong = exeFolder / std::string(fitting + 1, 'r');
    writeFile(tooLong / "XReadCfg.txt", "");
    writeFile(module(tooLong, ""), "m1");
    writeFile(module(tooLong, ".new"), "m2");
    writeFile(module(tooLong, ".old"), "m0");
    ASSERT_EQ(readFile(module(tooLong, ".new")), "m2") << "the system could not make a 260-character path";
    ASSERT_EQ(vexac::findAddOnRootFolder(exeFolder / "host.exe"), tooLong);
    EXPECT_FALSE(vexac::swapInUpdateFiles(exeFolder / "host.exe"));
    vexac::removeLeftOverUpdateFiles(exeFolder / "host.exe");
    EXPECT_EQ(readFile(module(tooLong, "")), "m1");
    EXPECT_EQ(readFile(module(tooLong, ".new")), "m2");
    EXPECT_EQ(readFile(module(tooLong, ".old")), "m0");
}

} // namespace
