/*
 * Creates a directory on construction and deletes the whole tree on destruction, so a test's files
 * last as long as the object.
 */
#pragma once
// A fresh folder under the system's temporary folder, removed with everything in it at scope end.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

class TempFolder {
public:
    TempFolder() {
        static std::atomic<int> counter{0};
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id separates test programs running at once, and the counter separates
        // folders made by one test.
        path = std::filesystem::temp_directory_path() /
               ("vexahost-" + std::string(test != nullptr ? test->name() : "test") + "-" +
                std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(path);
    }
    ~TempFolder() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path; }

private:
    std::filesystem::path path;
};
