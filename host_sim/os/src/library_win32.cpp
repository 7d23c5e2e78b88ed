// The loader on Windows: LoadLibraryExW, GetProcAddress, GetModuleHandleExW.

#include "support_win32.hpp"

#include "sim/os/Library.hpp"

#include <vector>

namespace sim::os {

namespace {

// The loader takes the module's own folder first only for a full path with backslashes.
std::wstring fullPath(const std::filesystem::path& file) {
    std::error_code error;
    std::filesystem::path full = std::filesystem::absolute(file, error);
    if (error) {
        full = file;
    }
    return full.make_preferred().wstring();
}

} // namespace

void LibraryCloser::operator()(void* handle) const {
    if (handle != nullptr) {
        FreeLibrary(static_cast<HMODULE>(handle));
    }
}

Library loadLibraryFile(const std::filesystem::path& file, std::string& error) {
    const std::wstring path = fullPath(file);
    // A DLL that is missing or broken is reported here, not in a message box of the system's.
    DWORD previousMode = 0;
    const bool modeSet = SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previousMode);
    // LOAD_WITH_ALTERED_SEARCH_PATH: the DLLs the module imports are looked for in its own folder first,
    // not in the host program's.
    Library library(LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    const DWORD code = GetLastError();
    if (modeSet) {
        SetThreadErrorMode(previousMode, nullptr);
    }
    if (library == nullptr) {
        error = win32::errorCode(code).message();
    }
    return library;
}

bool isLibraryFileLoaded(const std::filesystem::path& file) {
    HMODULE module = nullptr;
    return GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, fullPath(file).c_str(),
                              &module) != 0;
}

void* loadedLibraryNamed(const char* name) {
    HMODULE module = nullptr;
    // Without the unchanged-count flag the module's count is raised, as a dlopen that is never closed.
    if (name == nullptr || GetModuleHandleExW(0, win32::widen(name).c_str(), &module) == 0) {
        return nullptr;
    }
    return module;
}

void* loadLibraryNamed(const char* name) {
    return name == nullptr ? nullptr : LoadLibraryW(win32::widen(name).c_str());
}

void* findSymbol(void* library, const char* symbol) {
    if (library == nullptr || symbol == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), symbol));
}

std::filesystem::path libraryFileOf(const void* address) {
    HMODULE module = nullptr;
    if (address == nullptr || GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                                     GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                                 static_cast<LPCWSTR>(address), &module) == 0) {
        return {};
    }
    return win32::moduleFileName(module);
}

} // namespace sim::os
