/*
 * Brings an add-on into one form, whether it comes from a module file or is linked into the
 * program: a name, two entry points and its merged resources. Loading maps the library, looks up
 * the entry points and then reads the resources from the file itself; a failure at any step
 * throws, so the caller never gets a half-filled module. A linked add-on has no library, and
 * unloading tells the two kinds apart by that.
 */
#include "sim/AddOnModule.hpp"

#include "sim/HostError.hpp"
#include "sim/os/Utf8Path.hpp"

namespace sim {

AddOnModule AddOnModule::load(const std::filesystem::path& file) {
    AddOnModule module;
    module.moduleName = os::utf8Of(file);
    module.file = file;
    const std::string& name = module.moduleName;
    std::string error;
    module.library = os::loadLibraryFile(file, error);
    if (module.library == nullptr) {
        throw HostError("cannot load the add-on " + name + ": " + error);
    }
    // Both pointers lead into the mapped library and hold only as long as it stays loaded.
    module.getExported = reinterpret_cast<GetExportedFuncAddrsProc>(
        os::findSymbol(module.library.get(), GetExportedFuncAddrsName));
    module.setImported = reinterpret_cast<SetImportedFuncAddrsProc>(
        os::findSymbol(module.library.get(), SetImportedFuncAddrsName));
    if (module.getExported == nullptr || module.setImported == nullptr) {
        throw HostError("the module " + name + " does not export " + GetExportedFuncAddrsName + " and " +
                        SetImportedFuncAddrsName);
    }
    try {
        module.moduleResources = mergeResourceDocuments(readResourceSection(file));
    } catch (const HostError& e) {
        const std::string reason = e.what();
        // readResourceSection names the file itself; the documents' reader does not.
        throw HostError(reason.find(name) != std::string::npos ? reason : name + ": " + reason);
    }
    return module;
}

AddOnModule AddOnModule::linked(std::string name, GetExportedFuncAddrsProc getExported,
                                SetImportedFuncAddrsProc setImported, RS::ModuleResources resources) {
    AddOnModule module;
    module.moduleName = std::move(name);
    module.getExported = getExported;
    module.setImported = setImported;
    module.moduleResources = std::move(resources);
    return module;
}

// True when nothing is held, so also for a linked add-on and on a repeated call. After a real
// unload, false means something else still keeps the module mapped, as AddOnPreload would before
// its release.
bool AddOnModule::unload() {
    if (library == nullptr) {
        return true;
    }
    library.reset();
    getExported = nullptr;
    setImported = nullptr;
    // Asked without loading whether the loader still holds the module.
    return !os::isLibraryFileLoaded(file);
}

} // namespace sim
