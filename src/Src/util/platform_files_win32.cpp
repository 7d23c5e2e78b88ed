// Replacing a file in one step on Windows: ReplaceFileW keeps the replaced file's identity (its
// attributes and security), MoveFileExW with write-through puts a file where there was none. Another
// process that has the file open without delete sharing (a virus scanner, an indexer, a second host)
// makes either call fail for a moment: the replace is retried a few times before it gives up.

#include <windows.h>

#include "util/platform.hpp"

#include <utility>

namespace platform {
namespace {

constexpr int replaceAttempts = 5;
constexpr DWORD firstRetryDelayMs = 25; // doubled after each attempt: about 0.4 s in all

// Owns an open file handle.
class FileHandle {
public:
    explicit FileHandle(HANDLE handle) : handle(handle) {}
    ~FileHandle() {
        if (valid()) {
            CloseHandle(handle);
        }
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    bool valid() const { return handle != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle; }

private:
    HANDLE handle;
};

std::error_code errorCode(DWORD error) {
    return {static_cast<int>(error), std::system_category()};
}

// The answers of ReplaceFileW and MoveFileExW while another process holds one of the files.
bool isHeldByAnotherProcess(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
           error == ERROR_ACCESS_DENIED || error == ERROR_UNABLE_TO_REMOVE_REPLACED ||
           error == ERROR_UNABLE_TO_MOVE_REPLACEMENT;
}

// One attempt; ERROR_SUCCESS when the target now holds the replacement.
DWORD replaceOnce(const std::filesystem::path& replacement, const std::filesystem::path& target) {
    if (ReplaceFileW(target.c_str(), replacement.c_str(), nullptr,
                     REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr, nullptr)) {
        return ERROR_SUCCESS;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) {
        return error;
    }
    // Nothing to replace yet (or no replacement, which MoveFileExW reports the same way).
    if (MoveFileExW(replacement.c_str(), target.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return ERROR_SUCCESS;
    }
    return GetLastError();
}

} // namespace

std::error_code replaceFile(const std::filesystem::path& replacement, const std::filesystem::path& target) {
    {
        // The writer has closed the file; its data is flushed to the disk before it takes the name.
        const FileHandle file(CreateFileW(replacement.c_str(), GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.valid() || !FlushFileBuffers(file.get())) {
            return errorCode(GetLastError());
        }
    }
    // A folder by the file's name is no file to replace: refused before the move calls, which on some
    // systems would take the folder away with everything in it.
    if (const DWORD attributes = GetFileAttributesW(target.c_str());
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return errorCode(ERROR_ACCESS_DENIED);
    }
    DWORD delay = firstRetryDelayMs;
    for (int attempt = 1;; ++attempt) {
        const DWORD error = replaceOnce(replacement, target);
        if (error == ERROR_SUCCESS) {
            return {};
        }
        if (attempt == replaceAttempts || !isHeldByAnotherProcess(error)) {
            return errorCode(error);
        }
        Sleep(delay);
        delay *= 2;
    }
}

} // namespace platform
