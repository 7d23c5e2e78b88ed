#pragma once
// A named section of a module file, read from the file in the platform's module format (POSIX: a 64-bit
// ELF file; Windows: a PE32+ image), without loading it. Only the headers and the section itself are read:
// a module built with debug information is tens of megabytes, of which the host needs a few kilobytes.

#include <filesystem>
#include <string>
#include <string_view>

namespace sim::os {

// "ELF" or "PE", for messages.
#ifdef _WIN32
inline constexpr const char* kModuleFormatName = "PE";
#else
inline constexpr const char* kModuleFormatName = "ELF";
#endif

struct ModuleSectionRead {
    enum class Result {
        Found,       // `bytes` holds the section's content
        Absent,      // no section of that name, or one that takes no room in the file
        Unreadable,  // the file cannot be opened or read
        NotAModule,  // not a 64-bit module of the platform's format
        Truncated,   // the headers reach past the end of the file
        OutsideFile, // the section's content reaches past the end of the file
    };
    Result result = Result::Unreadable;
    std::string bytes;
};

// The content of the section named `name` (ELF: the section header's name; PE: the section table's name,
// long names through the image's string table). PE sections are cut to their virtual size: the file
// alignment's padding is not part of the content, the zeros up to the section's own alignment are.
ModuleSectionRead readModuleSection(const std::filesystem::path& file, std::string_view name);

} // namespace sim::os
