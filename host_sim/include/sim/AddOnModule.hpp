#pragma once
// An add-on module as the host holds it: the two protocol functions and the resources the module
// carries. Either loaded from a file with the platform loader (resources read from the file's ".vxrsrc"
// section), or linked into the calling process (tests give the functions and resources directly).

#include "HostAPI.hpp"
#include "RS.hpp"
#include "sim/os/Library.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace sim {

// The NUL-separated documents of the section ".vxrsrc" of a module file (empty ones dropped). Throws
// HostError when the file cannot be read or is not a module of the platform's format (64-bit ELF, PE32+);
// a file without the section gives no documents.
std::vector<std::string> readResourceSection(const std::filesystem::path& file);

// Parses each document and merges them. Throws HostError naming the document when one is malformed or
// defines an id an earlier one defined.
RS::ModuleResources mergeResourceDocuments(const std::vector<std::string>& documents);

class AddOnModule {
public:
    // The platform's loader (sim::os::loadLibraryFile), the two protocol functions, the resources. Throws
    // HostError.
    static AddOnModule load(const std::filesystem::path& file);
    // A module linked into this process.
    static AddOnModule linked(std::string name, GetExportedFuncAddrsProc getExported,
                              SetImportedFuncAddrsProc setImported, RS::ModuleResources resources);

    AddOnModule(AddOnModule&&) noexcept = default;
    AddOnModule& operator=(AddOnModule&&) noexcept = default;
    ~AddOnModule() = default;

    const std::string& name() const { return moduleName; }
    GetExportedFuncAddrsProc getExportedFuncAddrs() const { return getExported; }
    SetImportedFuncAddrsProc setImportedFuncAddrs() const { return setImported; }
    const RS::ModuleResources& resources() const { return moduleResources; }
    RS::ModuleResources takeResources() { return std::move(moduleResources); }
    bool isLoadedFromFile() const { return library != nullptr; }

    // Unloads a module loaded from a file. Returns false when the loader keeps it resident.
    bool unload();

private:
    AddOnModule() = default;

    std::string moduleName;
    std::filesystem::path file;
    os::Library library;
    GetExportedFuncAddrsProc getExported = nullptr;
    SetImportedFuncAddrsProc setImported = nullptr;
    RS::ModuleResources moduleResources;
};

} // namespace sim
