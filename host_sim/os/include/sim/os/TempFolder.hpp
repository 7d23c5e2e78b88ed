#pragma once
// A private folder under the system's temporary folder with a name nobody else holds (POSIX: mkdtemp, mode
// 0700; Windows: in the user's own temporary folder), removed with everything in it when the object goes.

#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>

namespace sim::os {

class TempFolder {
public:
    // A new folder whose name is `prefix` and six random letters or digits; nothing when it cannot be made.
    static std::optional<TempFolder> create(std::string_view prefix);

    TempFolder(TempFolder&& other) noexcept;
    TempFolder& operator=(TempFolder&& other) noexcept;
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder();

    const std::filesystem::path& path() const { return path_; }

private:
    explicit TempFolder(std::filesystem::path path) : path_(std::move(path)) {}
    void remove() noexcept;

    std::filesystem::path path_; // empty once moved from
};

// The system's temporary folder (POSIX: std::filesystem::temp_directory_path, else /tmp; Windows:
// GetTempPathW).
std::filesystem::path systemTempFolder();

} // namespace sim::os
