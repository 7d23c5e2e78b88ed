// Windows only: another process holding the settings file. A file opened without delete sharing cannot
// be replaced; the replace tries again for a moment before it reports the failure.

#include "support/TempFolder.hpp"
#include "support/files.hpp"
#include "util/platform.hpp"

#include <windows.h>

#include <gtest/gtest.h>
#include <thread>

namespace {

using test_support::readFile;
using test_support::writeFile;

// Holds a file open as most readers do (read sharing only) until released.
class FileHolder {
public:
    explicit FileHolder(const std::filesystem::path& file)
        : handle(CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~FileHolder() { release(); }
    FileHolder(const FileHolder&) = delete;
    FileHolder& operator=(const FileHolder&) = delete;

    bool holding() const { return handle != INVALID_HANDLE_VALUE; }
    void release() {
        if (holding()) {
            CloseHandle(handle);
            handle = INVALID_HANDLE_VALUE;
        }
    }

private:
    HANDLE handle;
};

class Win32ReplaceFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        writeFile(target, "old");
        writeFile(replacement, "new");
    }
    test_support::TempFolder folder;
    std::filesystem::path target = folder / "vexac_archicad_settings.xml";
    std::filesystem::path replacement = folder / "vexac_archicad_settings.xml.tmp";
};

TEST_F(Win32ReplaceFileTest, AFileHeldThroughoutIsReportedAndBothFilesStay) {
    FileHolder holder(target);
    ASSERT_TRUE(holder.holding());
    EXPECT_TRUE(platform::replaceFile(replacement, target));
    holder.release();
    EXPECT_EQ(readFile(target), "old");
    EXPECT_EQ(readFile(replacement), "new");
}

// The holder lets go while the replace is still trying (its first retry comes after 25 ms, the last
// after about 0.4 s): the replace then succeeds.
TEST_F(Win32ReplaceFileTest, AFileReleasedSoonIsReplacedOnARetry) {
    FileHolder holder(target);
    ASSERT_TRUE(holder.holding());
    std::thread releaser([&holder] {
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        holder.release();
    });
    const std::error_code result = platform::replaceFile(replacement, target);
    releaser.join();
    EXPECT_EQ(result, std::error_code{});
    EXPECT_EQ(readFile(target), "new");
    EXPECT_FALSE(std::filesystem::exists(replacement));
}

} // namespace
