// Temporary folders on Windows: a random name in the user's temporary folder, made with CreateDirectoryW,
// which never opens an existing folder.

#include "support_win32.hpp"

#include "sim/os/TempFolder.hpp"

#include <random>
#include <string>

namespace sim::os {

std::filesystem::path systemTempFolder() {
    // GetTempPathW's longest answer is MAX_PATH + 1 characters with the terminating NUL.
    wchar_t buffer[MAX_PATH + 2] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 2, buffer);
    if (length == 0 || length > MAX_PATH + 1) {
        return {};
    }
    return std::filesystem::path(std::wstring(buffer, length));
}

std::optional<TempFolder> TempFolder::create(std::string_view prefix) {
    const std::filesystem::path base = systemTempFolder();
    if (base.empty()) {
        return std::nullopt;
    }
    static constexpr wchar_t kLetters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kLetters) - 2);
    const std::wstring widePrefix = win32::widen(prefix);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::wstring name = widePrefix;
        for (int i = 0; i < 6; ++i) {
            name += kLetters[pick(random)];
        }
        std::filesystem::path folder = base / name;
        if (CreateDirectoryW(folder.c_str(), nullptr) != 0) {
            return TempFolder(std::move(folder));
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace sim::os
