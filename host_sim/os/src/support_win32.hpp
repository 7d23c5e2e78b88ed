#pragma once
// What the Windows implementations share: UTF-8 to and from the system's UTF-16, error codes of
// GetLastError with the system's own messages, and an owned handle.

#include <windows.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace sim::os::win32 {

// Ill-formed input becomes U+FFFD; never thrown.
std::wstring widen(std::string_view utf8);
std::string toUtf8(std::wstring_view wide);

// The file of a loaded module (nullptr: the process's program), however long; empty when the system
// gives none.
std::filesystem::path moduleFileName(HMODULE module);

// Codes of GetLastError; message() is the system's text for the code, as UTF-8.
const std::error_category& systemErrorCategory();
inline std::error_code errorCode(DWORD code) {
    return {static_cast<int>(code), systemErrorCategory()};
}
inline std::error_code lastError() {
    return errorCode(GetLastError());
}

// A handle closed with CloseHandle; null and INVALID_HANDLE_VALUE are both "none".
class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(HANDLE handle) : handle_(handle) {}
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) {
            reset(std::exchange(other.handle_, nullptr));
        }
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    ~UniqueHandle() { reset(nullptr); }

    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
    void reset(HANDLE handle) {
        if (valid()) {
            CloseHandle(handle_);
        }
        handle_ = handle;
    }

private:
    HANDLE handle_ = nullptr;
};

} // namespace sim::os::win32
