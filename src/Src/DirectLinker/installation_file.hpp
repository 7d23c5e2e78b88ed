#pragma once
// "installation.cfg" in the add-on data folder: the renderer's installation folder, remembered from one
// run of the host to the next. The file holds the folder text alone, UTF-8, without a line end.

#include <filesystem>
#include <optional>
#include <string>

namespace renderlink {

// Longest folder text (UTF-16 units) the file may hold; a longer one is refused, never cut short, since
// a shortened path can name a different folder.
inline constexpr std::size_t kMaxInstallationFolderLength = 259;

// "{roaming application data}/VexaC/installation.cfg"; empty when the roaming folder is unknown.
std::filesystem::path installationFilePath();

// Reads the first line of the file (its line end removed). Creates the add-on data folder (one level)
// and an empty file when they are missing. nullopt when the file cannot be opened or created; an empty
// text for an empty file or an over-long line.
std::optional<std::u16string> readInstallationFolder(const std::filesystem::path& file);

// Replaces the file's content with `folder`. False when the folder is over-long or the file cannot be
// written (the previous content then stays).
bool writeInstallationFolder(const std::filesystem::path& file, const std::u16string& folder);

} // namespace renderlink
