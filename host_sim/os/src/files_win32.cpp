// Guarded files on Windows: CreateFileW, which never waits on a pipe or device, and the kind from the open
// handle. Directories open too (backup semantics), so that they are refused as directories.

#include "support_win32.hpp"

#include "sim/os/Files.hpp"

#include <climits>

namespace sim::os {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE handleOf(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

std::error_code statusOfHandle(HANDLE handle, FileStatus& status) {
    status = FileStatus{};
    switch (GetFileType(handle)) {
    case FILE_TYPE_DISK:
        break;
    case FILE_TYPE_CHAR:
        status.kind = FileKind::Device;
        return {};
    case FILE_TYPE_PIPE:
        status.kind = FileKind::Fifo;
        return {};
    default:
        if (GetLastError() != NO_ERROR) {
            return win32::lastError();
        }
        return {};
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(handle, &info) == 0) {
        return win32::lastError();
    }
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        status.kind = FileKind::Directory;
    } else {
        status.kind = FileKind::Regular;
        status.size = (std::uintmax_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    }
    return {};
}

} // namespace

std::error_code statusOf(const std::filesystem::path& file, FileStatus& status) {
    // No access asked: the attributes can be read on any file, and opening a device with no access starts
    // nothing on it.
    const win32::UniqueHandle handle(
        CreateFileW(file.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle.valid()) {
        return win32::lastError();
    }
    return statusOfHandle(handle.get(), status);
}

OpenFile OpenFile::forReading(const std::filesystem::path& file, std::error_code& error) {
    const HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    error = handle == INVALID_HANDLE_VALUE ? win32::lastError() : std::error_code();
    return OpenFile(reinterpret_cast<std::intptr_t>(handle));
}

OpenFile OpenFile::forWriting(const std::filesystem::path& file, bool truncate, std::error_code& error) {
    OpenFile opened(reinterpret_cast<std::intptr_t>(CreateFileW(
        file.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)));
    if (!opened.isOpen()) {
        error = win32::lastError();
        return opened;
    }
    error.clear();
    // Emptied only once it is known to be a file on disk: a device is left as it is.
    if (truncate && GetFileType(handleOf(opened.handle_)) == FILE_TYPE_DISK &&
        SetEndOfFile(handleOf(opened.handle_)) == 0) {
        error = win32::lastError();
        return OpenFile(kClosed);
    }
    return opened;
}

void OpenFile::close() noexcept {
    if (isOpen()) {
        CloseHandle(handleOf(handle_));
        handle_ = kClosed;
    }
}

std::error_code OpenFile::status(FileStatus& status) const {
    return statusOfHandle(handleOf(handle_), status);
}

std::size_t OpenFile::read(char* buffer, std::size_t size, std::error_code& error) {
    error.clear();
    DWORD done = 0;
    const auto chunk = static_cast<DWORD>(size < UINT_MAX ? size : UINT_MAX);
    if (ReadFile(handleOf(handle_), buffer, chunk, &done, nullptr) == 0) {
        // The other end of a pipe closed: the end of the data, as on POSIX.
        if (GetLastError() == ERROR_BROKEN_PIPE) {
            return 0;
        }
        error = win32::lastError();
        return 0;
    }
    return done;
}

std::size_t OpenFile::write(const char* data, std::size_t size, std::error_code& error) {
    error.clear();
    DWORD done = 0;
    const auto chunk = static_cast<DWORD>(size < UINT_MAX ? size : UINT_MAX);
    if (WriteFile(handleOf(handle_), data, chunk, &done, nullptr) == 0) {
        error = win32::lastError();
        return 0;
    }
    if (done == 0 && size > 0) {
        error = win32::errorCode(ERROR_DISK_FULL);
    }
    return done;
}

} // namespace sim::os
