#pragma once
// The platform's loader, as the simulated host and the renderer stand-in use it: module files loaded by
// full path (POSIX: dlopen; Windows: LoadLibraryExW with the module's own folder searched for its DLLs,
// as the real host loads add-ons), libraries found by bare name, symbols, and the file a library came
// from.

#include <filesystem>
#include <memory>
#include <string>

namespace sim::os {

// Closes a library handle (dlclose / FreeLibrary); nothing for a null handle.
struct LibraryCloser {
    void operator()(void* handle) const;
};
using Library = std::unique_ptr<void, LibraryCloser>;

// Loads the library file `file` with every library it needs, resolving its symbols now (POSIX: RTLD_NOW |
// RTLD_LOCAL; Windows: LOAD_WITH_ALTERED_SEARCH_PATH, so the DLLs beside it are found first). Null when it
// cannot be loaded; `error` is then the loader's reason.
Library loadLibraryFile(const std::filesystem::path& file, std::string& error);

// Whether the loader holds the library file `file`, asked without loading it.
bool isLibraryFileLoaded(const std::filesystem::path& file);

// The library the process has loaded under the bare file name `name` ("libvexaplugin.so",
// "vexaplugin.dll"), without loading it; null when there is none. The loader's count is raised and never
// lowered here: the handle stays valid until the process ends.
void* loadedLibraryNamed(const char* name);
// The library of that bare name, loaded through the platform's search order when it is not loaded yet;
// null when none is found. Never unloaded here.
void* loadLibraryNamed(const char* name);

// The address of `symbol` in `library`; null when it does not export it (or `library` is null).
void* findSymbol(void* library, const char* symbol);

// The file of the loaded library (or program) that holds the code or data at `address`; empty when no
// loaded library holds it.
std::filesystem::path libraryFileOf(const void* address);

} // namespace sim::os
