// Operating-system services on Windows: shell folders, COM GUIDs, the loader, the shell's "open"
// verb, the code-page converters and the current user's registry hive.

#include <windows.h>

#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

#include "util/platform.hpp"

#include <climits>
#include <io.h>
#include <system_error>
#include <utility>
#include <vector>

namespace platform {
namespace {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide characters are UTF-16 code units");

std::wstring toWide(std::u16string_view text) {
    return std::wstring(text.begin(), text.end());
}

std::u16string fromWide(const wchar_t* text, std::size_t length) {
    return std::u16string(text, text + length);
}

// Owns an open registry key.
class RegistryKey {
public:
    RegistryKey() = default;
    ~RegistryKey() { reset(); }
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    HKEY get() const { return key; }
    // For the Reg*KeyExW calls that hand back a new key.
    HKEY* receive() {
        reset();
        return &key;
    }

private:
    void reset() {
        if (key != nullptr) {
            RegCloseKey(key);
            key = nullptr;
        }
    }
    HKEY key = nullptr;
};

bool openKey(std::u16string_view path, REGSAM access, RegistryKey& key) {
    return RegOpenKeyExW(HKEY_CURRENT_USER, toWide(path).c_str(), 0, access, key.receive()) == ERROR_SUCCESS;
}

bool createKey(std::u16string_view path, REGSAM access, RegistryKey& key) {
    return RegCreateKeyExW(HKEY_CURRENT_USER, toWide(path).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                           access, nullptr, key.receive(), nullptr) == ERROR_SUCCESS;
}

std::filesystem::path shellFolder(int csidl) {
    wchar_t buffer[MAX_PATH] = {};
    HRESULT result = SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buffer);
    if (result == E_FAIL) {
        // The current location is not available (a redirected folder offline): take the default one.
        result = SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_DEFAULT, buffer);
    }
    if (FAILED(result) || buffer[0] == L'\0') {
        return {};
    }
    return std::filesystem::path(buffer);
}

std::string wideToCodePage(std::u16string_view text, UINT codePage) {
    if (text.empty() || text.size() > static_cast<std::size_t>(INT_MAX)) {
        return {};
    }
    const std::wstring wide = toWide(text);
    const int length = static_cast<int>(wide.size());
    // '?' for what the code page cannot hold, instead of a look-alike ("best fit") character.
    const DWORD flags = WC_NO_BEST_FIT_CHARS;
    const char* defaultChar = "?";
    const int size =
        WideCharToMultiByte(codePage, flags, wide.data(), length, nullptr, 0, defaultChar, nullptr);
    if (size <= 0) {
        return {};
    }
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(codePage, flags, wide.data(), length, out.data(), size, defaultChar, nullptr);
    return out;
}

std::u16string codePageToWide(std::string_view text, UINT codePage) {
    if (text.empty() || text.size() > static_cast<std::size_t>(INT_MAX)) {
        return {};
    }
    const int length = static_cast<int>(text.size());
    // Without MB_ERR_INVALID_CHARS an invalid sequence becomes U+FFFD instead of failing the call.
    const int size = MultiByteToWideChar(codePage, 0, text.data(), length, nullptr, 0);
    if (size <= 0) {
        return {};
    }
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), length, out.data(), size);
    return fromWide(out.data(), out.size());
}

constexpr bool isSurrogate(wchar_t unit) {
    return unit >= 0xD800 && unit <= 0xDFFF;
}

} // namespace

std::filesystem::path roamingAppDataFolder() {
    return shellFolder(CSIDL_APPDATA);
}

std::filesystem::path localAppDataFolder() {
    return shellFolder(CSIDL_LOCAL_APPDATA);
}

Guid newGuid() {
    GUID created{};
    Guid guid; // stays the nil GUID when the call fails
    if (SUCCEEDED(CoCreateGuid(&created))) {
        guid.data1 = created.Data1;
        guid.data2 = created.Data2;
        guid.data3 = created.Data3;
        for (std::size_t i = 0; i < guid.data4.size(); ++i) {
            guid.data4[i] = created.Data4[i];
        }
    }
    return guid;
}

bool canReadAndWrite(const std::filesystem::path& folder) {
    std::error_code error;
    return std::filesystem::is_directory(folder, error) && _waccess(folder.c_str(), 6) == 0;
}

std::filesystem::path createPrivateFolder(const std::filesystem::path& parent, std::string_view prefix) {
    // The user's temporary folder is the user's own; a fresh GUID gives a name nobody else holds, and
    // CreateDirectoryW never opens an existing folder.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::string name = std::string(prefix) + guidToString(newGuid());
        const std::filesystem::path folder = parent / toWide(utf8ToUtf16(name));
        if (CreateDirectoryW(folder.c_str(), nullptr) != 0) {
            return folder;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS) {
            return {};
        }
    }
    return {};
}

std::filesystem::path executablePath() {
    // The path may be longer than MAX_PATH; a full buffer means it was cut short.
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            return {};
        }
        if (length < buffer.size()) {
            return std::filesystem::path(std::wstring(buffer.data(), length));
        }
        if (buffer.size() >= 65536) {
            return {};
        }
        buffer.resize(buffer.size() * 2);
    }
}

LibraryHandle loadLibrary(const char* bareName) {
    if (bareName == nullptr || bareName[0] == '\0') {
        return nullptr;
    }
    const std::wstring name = toWide(utf8ToUtf16(bareName));
    return reinterpret_cast<LibraryHandle>(LoadLibraryW(name.c_str()));
}

void* findSymbol(LibraryHandle library, const char* name) {
    if (library == nullptr || name == nullptr) {
        return nullptr;
    }
    const FARPROC symbol = GetProcAddress(static_cast<HMODULE>(library), name);
    return reinterpret_cast<void*>(symbol);
}

bool keepLibraryLoaded(const void* address) {
    HMODULE module = nullptr;
    // The pin flag keeps the module loaded until the process ends, whatever FreeLibrary calls follow.
    return address != nullptr &&
           GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                              static_cast<LPCWSTR>(address), &module) != 0;
}

bool openWebAddress(std::string_view url) {
    if (!isWebAddress(url)) {
        return false;
    }
    const std::wstring address = toWide(utf8ToUtf16(url));
    const HINSTANCE result =
        ShellExecuteW(nullptr, L"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    // ShellExecuteW reports success as a value above 32.
    return reinterpret_cast<INT_PTR>(result) > 32;
}

// UTF-8 itself is coded by hand (platform_unicode.cpp), the same on every system.
std::string utf16ToNarrow(std::u16string_view text) {
    return GetACP() == CP_UTF8 ? utf16ToUtf8(text) : wideToCodePage(text, CP_ACP);
}

std::u16string narrowToUtf16(std::string_view text) {
    return GetACP() == CP_UTF8 ? utf8ToUtf16(text) : codePageToWide(text, CP_ACP);
}

std::u16string foldFileNameCase(std::u16string_view name) {
    if (name.empty() || name.size() > static_cast<std::size_t>(INT_MAX)) {
        return std::u16string(name);
    }
    // The invariant locale's upper case without linguistic rules maps unit for unit, as NTFS compares
    // names; surrogates stay as they are on every system.
    const std::wstring text = toWide(name);
    std::wstring upper(text.size(), L'\0');
    const int length = static_cast<int>(text.size());
    if (LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, text.data(), length, upper.data(), length,
                      nullptr, nullptr, 0) != length) {
        return std::u16string(name);
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isSurrogate(text[i])) {
            upper[i] = text[i];
        }
    }
    return fromWide(upper.data(), upper.size());
}

namespace registry {

bool keyExists(std::u16string_view key) {
    RegistryKey opened;
    return openKey(key, KEY_READ, opened);
}

bool createKey(std::u16string_view key) {
    RegistryKey created;
    return platform::createKey(key, KEY_WRITE, created);
}

std::optional<std::u16string> readString(std::u16string_view key, std::u16string_view valueName) {
    RegistryKey opened;
    if (!openKey(key, KEY_QUERY_VALUE, opened)) {
        return std::nullopt;
    }
    const std::wstring name = toWide(valueName);
    // The value may grow between asking for its size and reading it; ask again then.
    for (;;) {
        DWORD type = 0;
        DWORD size = 0;
        if (RegQueryValueExW(opened.get(), name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
            type != REG_SZ) {
            return std::nullopt;
        }
        std::vector<wchar_t> data(size / sizeof(wchar_t) + 1, L'\0');
        DWORD received = static_cast<DWORD>(data.size() * sizeof(wchar_t));
        const LSTATUS status = RegQueryValueExW(opened.get(), name.c_str(), nullptr, &type,
                                                reinterpret_cast<BYTE*>(data.data()), &received);
        if (status == ERROR_MORE_DATA) {
            continue;
        }
        if (status != ERROR_SUCCESS || type != REG_SZ) {
            return std::nullopt;
        }
        // The stored text may or may not carry its terminating NUL; it ends at the first one.
        std::size_t length = received / sizeof(wchar_t);
        for (std::size_t i = 0; i < length; ++i) {
            if (data[i] == L'\0') {
                length = i;
                break;
            }
        }
        return fromWide(data.data(), length);
    }
}

bool writeString(std::u16string_view key, std::u16string_view valueName, std::u16string_view value) {
    RegistryKey created;
    if (!platform::createKey(key, KEY_SET_VALUE, created)) {
        return false;
    }
    const std::wstring data = toWide(value.substr(0, value.find(u'\0')));
    const auto bytes = static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)); // with the terminating NUL
    return RegSetValueExW(created.get(), toWide(valueName).c_str(), 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(data.c_str()), bytes) == ERROR_SUCCESS;
}

} // namespace registry
std::optional<std::string> environmentVariable(std::string_view name) {
    const std::wstring wideName = toWide(utf8ToUtf16(name));
    if (const wchar_t* value = _wgetenv(wideName.c_str()); value != nullptr) {
        return utf16ToUtf8(fromWide(value, wcslen(value)));
    }
    return std::nullopt;
}

} // namespace platform
