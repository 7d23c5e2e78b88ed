#pragma once
// The add-on's installation layout and its self-update files. An installer leaves replacements beside
// the module ("vexac_28_en.apx.new") and beside the renderer client library ("<library>.new"); the host's
// quit swaps them in, keeping the previous files as ".old", and the next start deletes what is left.
//
// Everything is located from the host executable's path (a parameter, so tests can point it at a
// folder tree of their own):
//   {executable folder}/{D}/XReadCfg.txt    marks D as the add-on root folder
//   {add-on root}/VexaC/vexac_28_en.apx     the module, with ".old" and ".new" companions
//   {executable folder}/<library>           the renderer client library, with ".old" and ".new"

#include <cstddef>
#include <filesystem>
#include <optional>

namespace vexac {

inline constexpr const char* kAddOnRootMarker = "XReadCfg.txt";
inline constexpr int kHostMajorVersion = 28;
inline constexpr const char* kLanguageCode = "en";
inline constexpr const char* kOldSuffix = ".old";
inline constexpr const char* kNewSuffix = ".new";

// The host's path buffers hold this many wide characters, the terminating NUL included. A path that
// does not fit is never shortened into another name: it is left alone (not searched, deleted or moved).
inline constexpr std::size_t kPathBufferLength = 260;
bool fitsPathBuffer(const std::filesystem::path& path);

// "vexac_28_en.apx".
std::filesystem::path moduleFileName();

// The last direct subfolder of the executable's folder, in enumeration order, that holds the marker
// file; nullopt when none does.
std::optional<std::filesystem::path> findAddOnRootFolder(const std::filesystem::path& executablePath);

struct UpdateFileSet {
    std::filesystem::path current; // the file in use
    std::filesystem::path old;     // the copy kept by the last swap
    std::filesystem::path next;    // the replacement waiting to be swapped in
};

struct UpdateFiles {
    std::optional<UpdateFileSet> module; // absent when there is no add-on root folder
    UpdateFileSet library;
};

UpdateFiles locateUpdateFiles(const std::filesystem::path& executablePath);

// At start-up: deletes the module's ".old" and ".new", then the library's ".old" and ".new", in this
// order, ignoring failures (a missing file is the normal case).
void removeLeftOverUpdateFiles(const std::filesystem::path& executablePath);

// At quit: when the module's ".new" exists, moves the module to ".old" and ".new" to the module's
// name, then the same for the library when its ".new" exists. Failures are ignored; the next start
// cleans up. Returns whether the module's ".new" was found (the swap ran).
bool swapInUpdateFiles(const std::filesystem::path& executablePath);

} // namespace vexac
