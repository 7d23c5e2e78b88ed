#pragma once
// Operating-system services, one interface with a Win32 and a POSIX implementation. Nothing else in
// the add-on asks which platform it runs on.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace platform {

// The user's roaming application-data folder (Windows: CSIDL_APPDATA; POSIX: $XDG_CONFIG_HOME, else
// ~/.config). Empty when it cannot be determined. Not created.
std::filesystem::path roamingAppDataFolder();
// The user's local application-data folder (Windows: CSIDL_LOCAL_APPDATA; POSIX: $XDG_DATA_HOME, else
// ~/.local/share). Empty when it cannot be determined. Not created.
std::filesystem::path localAppDataFolder();

// A GUID in the operating system's field layout.
struct Guid {
    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0;
    std::uint16_t data3 = 0;
    std::array<std::uint8_t, 8> data4{};
};
// A new random GUID (version 4 form on POSIX).
Guid newGuid();
// "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX", upper-case.
std::string guidToString(const Guid& guid);

// Whether the process may read and write in the folder (an access test of the folder itself; Windows:
// the run-time library's access test with mode 6). False for a folder that does not exist and for a
// path that names a file.
bool canReadAndWrite(const std::filesystem::path& folder);
// Creates a new folder inside `parent` whose name starts with `prefix` and is unique, open to the
// current user only (POSIX: mode 0700). Never reuses an existing folder. Empty when it cannot be made.
std::filesystem::path createPrivateFolder(const std::filesystem::path& parent, std::string_view prefix);

// Moves the finished file `replacement` over `target` (same folder) in one step, so a reader or a crash
// sees either the old or the new file, never a part of either, and makes the result durable before it
// returns (Windows: ReplaceFileW, or MoveFileExW with write-through when `target` does not exist yet,
// retried a few times while another process holds the file; POSIX: fsync of the file, rename, fsync of
// the folder). `replacement` is left in place when the move fails. Empty when the file was replaced.
std::error_code replaceFile(const std::filesystem::path& replacement, const std::filesystem::path& target);

// A small file that another program may have put there, read without trusting its kind: a symbolic
// link (last component) is not followed, a FIFO or device is never waited on, and at most `maxBytes`
// are read.
struct SmallFileRead {
    enum class Result { Read, Missing, NotRegularFile, Failed };
    Result result = Result::Failed;
    std::string bytes;  // Read: the first bytes of the file, at most maxBytes
    bool whole = false; // Read: the file ends within `bytes`
};
SmallFileRead readSmallRegularFile(const std::filesystem::path& file, std::size_t maxBytes);
// Creates `file` holding `content`, only when no entry of that name exists (an existing file or link
// is never replaced or followed). False when the file exists or cannot be made and written; a file
// this call made but could not fill is removed again.
bool createFileExclusively(const std::filesystem::path& file, std::string_view content);

// Folds the case of a file name as the system's file names are compared without regard to case: each
// UTF-16 unit outside the surrogates becomes its simple upper case (Windows: the invariant locale's
// upper case, as NTFS compares; POSIX: the Unicode upper case of the C.UTF-8 locale). Two names that
// fold to the same text name the same file there.
std::u16string foldFileNameCase(std::u16string_view name);

// Full path of the process's executable file (the host's, not the add-on's).
std::filesystem::path executablePath();

// Dynamic libraries: loaded by bare name through the platform's search order; never unloaded here.
using LibraryHandle = void*;
LibraryHandle loadLibrary(const char* bareName);           // nullptr when not found
void* findSymbol(LibraryHandle library, const char* name); // nullptr when missing
// Keeps the library that holds the code at `address` loaded until the process ends, whoever unloads
// it (POSIX: a dlopen of it with RTLD_NODELETE that is never closed; Windows: GetModuleHandleExW with
// the pin flag). For code that a thread of another library may still run after the add-on is gone.
// False when no loaded library holds `address`.
bool keepLibraryLoaded(const void* address);

// Opens an http:// or https:// address in the user's default browser, without a shell. Any other
// scheme (file:, javascript:, a bare path...) or an address with control characters is refused.
// Returns true when the browser was started.
bool openWebAddress(std::string_view url);
// True for the addresses openWebAddress accepts.
bool isWebAddress(std::string_view url);

// The value of an environment variable, in UTF-8 (Windows: read wide, so any letter survives); nothing
// when it is not set.
std::optional<std::string> environmentVariable(std::string_view name);

// Text conversions. Invalid input is replaced (U+FFFD / '?'), never thrown.
std::string utf16ToUtf8(std::u16string_view text);
std::u16string utf8ToUtf16(std::string_view text);
// The process's narrow code page (Windows: the ANSI code page; POSIX: the current locale's encoding,
// UTF-8 in practice). Characters the code page cannot hold become '?'.
std::string utf16ToNarrow(std::u16string_view text);
std::u16string narrowToUtf16(std::string_view text);

// The current user's registry (POSIX: a file-backed store under the roaming folder that survives
// restarts and concurrent readers). Keys are backslash-separated paths such as
// "SOFTWARE\\RIZODODEZUDAR\\common".
namespace registry {
bool keyExists(std::u16string_view key);
bool createKey(std::u16string_view key);
std::optional<std::u16string> readString(std::u16string_view key, std::u16string_view valueName);
bool writeString(std::u16string_view key, std::u16string_view valueName, std::u16string_view value);
} // namespace registry

} // namespace platform
