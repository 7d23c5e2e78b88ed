#pragma once
// The settings store: the one user setting, the texture folder, kept in a small XML file in the user's
// roaming application-data folder. No state in memory: every read parses the file, every write
// replaces it whole.

#include <filesystem>
#include <string>

namespace SettingMgr {

// The stored texture folder (UTF-8), verbatim and even when empty; the default texture folder when the
// file is missing, unreadable, not well-formed or without the setting. Never fails towards the caller.
std::string getTextureFolder();

// Stores `folder` (UTF-8, passed through unchanged). Creates the add-on data folder (one level) if
// needed. The file is replaced in one step: a failed write leaves the previous file as it was. True when
// the file was written.
bool setTextureFolder(const std::string& folder);

// The default texture folder: the application-data folder, "VexaC", "vexa_pics".
std::filesystem::path getDefaultTextureFolderPath();
// The same folder as UTF-8.
std::string getDefaultTextureFolder();

// The application-data folder, "VexaC", "vexac_archicad_settings.xml".
std::filesystem::path getSettingFilePath();

// The user's roaming application-data folder; empty when it cannot be determined.
std::filesystem::path getAppDataFolder();

} // namespace SettingMgr
