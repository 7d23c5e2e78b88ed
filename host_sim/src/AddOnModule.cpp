/*
 * Builds a module object holding an add-on's two entry points and its resources, either from a
 * shared library opened with dlopen or from pointers the caller passes in. A module loaded from a
 * file owns the loader handle, so a throw after dlopen closes the library again. Unloading drops
 * that handle first, then asks the loader whether the library has really gone.
 */
#include "sim/AddOnModule.hpp"

#include "sim/HostError.hpp"

#include <dlfcn.h>

namespace sim {

void AddOnModule::LibraryCloser::operator()(void* handle) const {
    if (handle != nullptr) {
        dlclose(handle);
    }
}

AddOnModule AddOnModule::load(const std::filesystem::path& file) {
    AddOnModule module;
    module.moduleName = file.string();
    module.file = file;
    // Clears an error left by an earlier loader call, so the text read after a failure belongs to
    // this dlopen.
    dlerror();
    // RTLD_NOW makes an unresolved function symbol fail here instead of at its first call.
    module.library.reset(dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL));
    if (module.library == nullptr) {
        const char* error = dlerror();
        throw HostError("cannot load the add-on " + file.string() + ": " +
                        (error != nullptr ? error : "unknown error"));
    }
    module.getExported =
        reinterpret_cast<GetExportedFuncAddrsProc>(dlsym(module.library.get(), GetExportedFuncAddrsName));
    module.setImported =
        reinterpret_cast<SetImportedFuncAddrsProc>(dlsym(module.library.get(), SetImportedFuncAddrsName));
    if (module.getExported == nullptr || module.setImported == nullptr) {
        throw HostError("the module " + file.string() + " does not export " + GetExportedFuncAddrsName +
                        " and " + SetImportedFuncAddrsName);
    }
    try {
        module.moduleResources = mergeResourceDocuments(readResourceSection(file));
    } catch (const HostError& e) {
        const std::string reason = e.what();
        // readResourceSection names the file itself; the documents' reader does not.
        throw HostError(reason.find(file.string()) != std::string::npos ? reason
                                                                        : file.string() + ": " + reason);
    }
    return module;
}

// Leaves the library handle null, so unload() returns true at once and keeps these entry points.
AddOnModule AddOnModule::linked(std::string name, GetExportedFuncAddrsProc getExported,
                                SetImportedFuncAddrsProc setImported, RS::ModuleResources resources) {
    AddOnModule module;
    module.moduleName = std::move(name);
    module.getExported = getExported;
    module.setImported = setImported;
    module.moduleResources = std::move(resources);
    return module;
}

bool AddOnModule::unload() {
    if (library == nullptr) {
        return true;
    }
    library.reset();
    getExported = nullptr;
    setImported = nullptr;
    // Ask without loading whether the loader still holds the module.
    void* still = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    // A successful RTLD_NOLOAD open adds a reference, which must be given back or the probe itself
    // would keep the module loaded. After false, a second unload() returns true without asking
    // again, since the handle is already null.
    if (still != nullptr) {
        dlclose(still);
        return false;
    }
    return true;
}

} // namespace sim
