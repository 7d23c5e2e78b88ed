// Small files of other programs on Windows: opened without following a reparse point, checked to be a
// disk file that is not a folder, read up to a limit; created with CREATE_NEW so that an existing entry
// is never replaced.

#include <windows.h>

#include "util/platform.hpp"

#include <algorithm>

namespace platform {
namespace {

// Owns an open file handle.
class Handle {
public:
    explicit Handle(HANDLE handle) : handle(handle) {}
    ~Handle() { close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    bool valid() const { return handle != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle; }
    // The member is cleared before closing, so the destructor does not close the handle a second
    // time after an explicit call. With nothing open it reports success.
    bool close() {
        const HANDLE open = handle;
        handle = INVALID_HANDLE_VALUE;
        return open == INVALID_HANDLE_VALUE || CloseHandle(open) != 0;
    }

private:
    HANDLE handle;
};

} // namespace

SmallFileRead readSmallRegularFile(const std::filesystem::path& file, std::size_t maxBytes) {
    SmallFileRead read;
    // Sharing all three modes lets other programs go on writing, renaming or deleting the file
    // meanwhile. The reparse flag opens a link itself, so the attribute test below can see it.
    Handle handle(CreateFileW(file.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!handle.valid()) {
        // Read at once, before another API call can overwrite the error code.
        const DWORD error = GetLastError();
        read.result = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                          ? SmallFileRead::Result::Missing
                          : SmallFileRead::Result::Failed;
        return read;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(handle.get(), &information)) {
        return read;
    }
    if (GetFileType(handle.get()) != FILE_TYPE_DISK ||
        (information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
        read.result = SmallFileRead::Result::NotRegularFile;
        return read;
    }
    // The extra byte tells a full file from a cut one. With maxBytes 100, a 100-byte file fills
    // 100 and is whole; a longer one fills 101, is not whole, and is trimmed to 100.
    std::string bytes(maxBytes + 1, '\0');
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        DWORD got = 0;
        // ReadFile takes a DWORD count, so requests are capped at 1 MiB and the loop continues
        // until the buffer is full or the file ends.
        const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - filled, 1 << 20));
        if (!ReadFile(handle.get(), bytes.data() + filled, ask, &got, nullptr)) {
            return read;
        }
        if (got == 0) {
            break;
        }
        filled += got;
    }
    read.whole = filled <= maxBytes;
    bytes.resize(read.whole ? filled : maxBytes);
    read.bytes = std::move(bytes);
    read.result = SmallFileRead::Result::Read;
    return read;
}

bool createFileExclusively(const std::filesystem::path& file, std::string_view content) {
    Handle handle(
        CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    // Returns before the DeleteFileW below, so an entry that already existed is left alone.
    if (!handle.valid()) {
        return false;
    }
    DWORD written = 0;
    const bool filled =
        content.empty() ||
        (WriteFile(handle.get(), content.data(), static_cast<DWORD>(content.size()), &written, nullptr) &&
         written == content.size());
    // close must run before DeleteFileW: the file was opened without sharing, and deletion would
    // fail while the handle is open. A failed close counts as a failed write.
    if (!handle.close() || !filled) {
        DeleteFileW(file.c_str());
        return false;
    }
    return true;
}

} // namespace platform
