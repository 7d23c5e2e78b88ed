// The loader on POSIX systems: dlopen, dlsym, dladdr.

#include "sim/os/Library.hpp"

#include <dlfcn.h>

namespace sim::os {

// Loads shared libraries, looks symbols up in them and finds the file an address was loaded from.
// LibraryCloser gives back one reference on a handle; the raw handles from loadedLibraryNamed and
// loadLibraryNamed carry a reference too, which nothing here gives back.
void LibraryCloser::operator()(void* handle) const {
    if (handle != nullptr) {
        dlclose(handle);
    }
}

Library loadLibraryFile(const std::filesystem::path& file, std::string& error) {
    // Clears any older message, so that the one read after a failed dlopen belongs to this load.
    dlerror();
    Library library(dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL));
    if (library == nullptr) {
        const char* reason = dlerror();
        error = reason != nullptr ? reason : "unknown error";
    }
    return library;
}

bool isLibraryFileLoaded(const std::filesystem::path& file) {
    void* still = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (still == nullptr) {
        return false;
    }
    // RTLD_NOLOAD loads nothing but still raises the count on success; without this the check
    // itself would keep the library loaded.
    dlclose(still);
    return true;
}

void* loadedLibraryNamed(const char* name) {
    return dlopen(name, RTLD_NOW | RTLD_NOLOAD);
}

void* loadLibraryNamed(const char* name) {
    return dlopen(name, RTLD_NOW);
}

void* findSymbol(void* library, const char* symbol) {
    // A null handle is RTLD_DEFAULT to dlsym, which would search the whole process.
    return library == nullptr ? nullptr : dlsym(library, symbol);
}

std::filesystem::path libraryFileOf(const void* address) {
    Dl_info info{};
    if (::dladdr(address, &info) == 0 || info.dli_fname == nullptr) {
        return {};
    }
    return info.dli_fname;
}

} // namespace sim::os
