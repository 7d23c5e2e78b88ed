#pragma once
// Environment variables for the tests, in UTF-8 on every system (wide on Windows, so a value with letters
// outside the ANSI code page is set as it is), and one set for the length of a scope.

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#endif

namespace test_support {

#ifdef _WIN32
namespace detail {
inline std::wstring widen(const std::string& text) {
    if (text.empty()) {
        return {};
    }
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}
inline std::string narrow(const wchar_t* wide) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(length > 0 ? length - 1 : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), length, nullptr, nullptr);
    return text;
}
} // namespace detail
#endif

// The variable's value; nullopt when it is not set.
inline std::optional<std::string> environmentValue(const std::string& name) {
#ifdef _WIN32
    const wchar_t* value = _wgetenv(detail::widen(name).c_str());
    return value != nullptr ? std::optional<std::string>(detail::narrow(value)) : std::nullopt;
#else
    const char* value = std::getenv(name.c_str());
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
#endif
}

// Sets the variable; nullopt removes it (on Windows an empty value does too).
inline void setEnvironmentValue(const std::string& name, const std::optional<std::string>& value) {
#ifdef _WIN32
    _wputenv_s(detail::widen(name).c_str(), detail::widen(value.value_or("")).c_str());
#else
    if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
    } else {
        ::unsetenv(name.c_str());
    }
#endif
}

// The variable set to `value` (nullopt: removed) until the end of the scope, then as it was.
class ScopedEnv {
public:
    ScopedEnv(std::string name, const std::optional<std::string>& value)
        : name_(std::move(name)), old_(environmentValue(name_)) {
        setEnvironmentValue(name_, value);
    }
    ~ScopedEnv() { setEnvironmentValue(name_, old_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

} // namespace test_support
