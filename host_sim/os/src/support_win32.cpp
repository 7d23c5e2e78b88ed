// UTF-8 coding and the system's error messages for the Windows implementations.

#include "support_win32.hpp"

#include <climits>

namespace sim::os::win32 {

namespace {

// Holds no state, so the one instance in systemErrorCategory serves every error code.
class SystemErrorCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "windows"; }
    std::string message(int code) const override {
        wchar_t* text = nullptr;
        // With ALLOCATE_BUFFER the system allocates the text and stores its address in `text`,
        // hence the cast of a pointer to the pointer; the buffer is then ours to free with
        // LocalFree. IGNORE_INSERTS leaves placeholders such as %1 as they are, since no arguments
        // are passed for them.
        const DWORD length = FormatMessageW(
            FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
            nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
        if (length == 0 || text == nullptr) {
            // The cast back to DWORD prints codes with the high bit set as Windows counts them:
            // 0x80004005 reads 2147500037, not -2147467259.
            return "error " + std::to_string(static_cast<DWORD>(code));
        }
        std::wstring message(text, length);
        LocalFree(text);
        // The system's texts end with a full stop and a line break.
        while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                                    message.back() == L' ' || message.back() == L'.')) {
            message.pop_back();
        }
        return toUtf8(message);
    }
};

} // namespace

std::wstring widen(std::string_view utf8) {
    // The conversion takes its length as an int and treats 0 as an error, so both ends are caught
    // here. Text beyond INT_MAX bytes gives an empty result, the same as empty input.
    if (utf8.empty() || utf8.size() > static_cast<std::size_t>(INT_MAX)) {
        return {};
    }
    const int length = static_cast<int>(utf8.size());
    // Without a buffer the call only measures. As the length is passed explicitly, no terminating
    // NUL is counted: the two bytes of "é" give size 1.
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
    if (size <= 0) {
        return {};
    }
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, wide.data(), size);
    return wide;
}

std::string toUtf8(std::wstring_view wide) {
    if (wide.empty() || wide.size() > static_cast<std::size_t>(INT_MAX)) {
        return {};
    }
    const int length = static_cast<int>(wide.size());
    // For CP_UTF8 the last two arguments, default character and its flag, must be null, or the
    // call fails.
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
    if (size <= 0) {
        return {};
    }
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, utf8.data(), size, nullptr, nullptr);
    return utf8;
}

const std::error_category& systemErrorCategory() {
    // Error categories compare by address, so all codes must refer to this single object.
    static const SystemErrorCategory category;
    return category;
}

std::filesystem::path moduleFileName(HMODULE module) {
    // The path may be longer than MAX_PATH; a full buffer means it was cut short.
    std::wstring buffer(MAX_PATH, L'\0');
    while (buffer.size() <= 32768) {
        const DWORD length = GetModuleFileNameW(module, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            return {};
        }
        // On success the length leaves out the NUL, so it is below the buffer's size: 259
        // characters just fit into 260, while an answer of 260 means the path was cut.
        if (length < buffer.size()) {
            buffer.resize(length);
            return std::filesystem::path(buffer);
        }
        buffer.resize(buffer.size() * 2);
    }
    return {};
}

} // namespace sim::os::win32
