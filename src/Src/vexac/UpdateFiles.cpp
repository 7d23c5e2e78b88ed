#include "vexac/UpdateFiles.hpp"

#include "renderer/RendererLibrary.hpp"
#include "util/AddOnFolder.hpp"

#include <fmt/format.h>

#include <exception>
#include <system_error>

namespace fs = std::filesystem;

namespace vexac {

namespace {

fs::path withSuffix(const fs::path& file, const char* suffix) {
    fs::path result = file;
    result += suffix;
    return result;
}

UpdateFileSet fileSet(const fs::path& current) {
    return UpdateFileSet{current, withSuffix(current, kOldSuffix), withSuffix(current, kNewSuffix)};
}

void removeIfFits(const fs::path& file) {
    if (fitsPathBuffer(file)) {
        std::error_code ignored;
        fs::remove(file, ignored);
    }
}

bool existsAndFits(const fs::path& file) {
    std::error_code ignored;
    return fitsPathBuffer(file) && fs::exists(file, ignored);
}

void renameIfBothFit(const fs::path& from, const fs::path& to) {
    if (fitsPathBuffer(from) && fitsPathBuffer(to)) {
        std::error_code ignored;
        fs::rename(from, to, ignored);
    }
}

} // namespace

bool fitsPathBuffer(const fs::path& path) {
    try {
        return path.u16string().size() < kPathBufferLength;
    } catch (const std::exception&) {
        return false; // not representable in wide characters at all
    }
}

fs::path moduleFileName() {
    return fmt::format("vexac_{}_{}.apx", kHostMajorVersion, kLanguageCode);
}

std::optional<fs::path> findAddOnRootFolder(const fs::path& executablePath) {
    std::optional<fs::path> root;
    std::error_code error;
    fs::directory_iterator entries(executablePath.parent_path(), error);
    for (const fs::directory_iterator end; !error && entries != end; entries.increment(error)) {
        std::error_code ignored;
        if (!entries->is_directory(ignored)) {
            continue;
        }
        // A later match replaces an earlier one: the last folder in enumeration order wins.
        if (existsAndFits(entries->path() / kAddOnRootMarker)) {
            root = entries->path();
        }
    }
    return root;
}

// An executable path the system could not tell (empty) or a relative one would put the library's
// names in the current folder, which holds nothing of the installation.
static bool isUsableExecutablePath(const fs::path& executablePath) {
    return !executablePath.empty() && executablePath.is_absolute();
}

UpdateFiles locateUpdateFiles(const fs::path& executablePath) {
    UpdateFiles files{std::nullopt,
                      fileSet(executablePath.parent_path() / renderer::kRendererLibraryFileName)};
    if (const auto root = findAddOnRootFolder(executablePath)) {
        files.module = fileSet(util::addOnFolderIn(*root) / moduleFileName());
    }
    return files;
}

void removeLeftOverUpdateFiles(const fs::path& executablePath) {
    if (!isUsableExecutablePath(executablePath)) {
        return;
    }
    const UpdateFiles files = locateUpdateFiles(executablePath);
    // Without a root folder the module's names are unknown; the library's are still removed.
    if (files.module) {
        removeIfFits(files.module->old);
        removeIfFits(files.module->next);
    }
    removeIfFits(files.library.old);
    removeIfFits(files.library.next);
}

bool swapInUpdateFiles(const fs::path& executablePath) {
    if (!isUsableExecutablePath(executablePath)) {
        return false;
    }
    const UpdateFiles files = locateUpdateFiles(executablePath);
    if (!files.module || !existsAndFits(files.module->next)) {
        return false;
    }
    renameIfBothFit(files.module->current, files.module->old);
    renameIfBothFit(files.module->next, files.module->current);
    // Moving the library aside without a replacement would leave the host without it, and the next
    // start would delete the ".old" copy: the library moves only when its replacement is there.
    if (existsAndFits(files.library.next)) {
        renameIfBothFit(files.library.current, files.library.old);
        renameIfBothFit(files.library.next, files.library.current);
    }
    return true;
}

} // namespace vexac
