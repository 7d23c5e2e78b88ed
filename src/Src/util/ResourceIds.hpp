#pragma once
// The ids of the module's resources (resources/*.json). The menus' and dialogs' texts live in the resource
// files, which code names by these ids (strings read through RSGetIndString); the texts the add-on sets
// itself live in MessageCatalogue.hpp.

#include <cstdint>

namespace vexac::res {

// String lists.
inline constexpr std::int16_t ProductNameList = 32000; // "Vexa Render" twice; carried, never read
inline constexpr std::int16_t AddOnInfoList = 32500;   // "Vexa Sync", then the name and the description
inline constexpr std::int32_t AddOnNameItem = 2;
inline constexpr std::int32_t AddOnDescriptionItem = 3;
inline constexpr std::int16_t PaletteMenuList = 32512; // "Vexa palette..."; carried, never registered

// Every Simplified Chinese copy (string lists and dialogs) sits at the English id plus this offset.
inline constexpr std::int16_t ChineseIdOffset = 100;

// The add-on identifier record (host resource kind MDID).
inline constexpr std::int32_t AddOnIdentifier = 32500;

} // namespace vexac::res

// Command ids: the resource id of each command's menu string list. They name the command in the menu,
// the palette and the handlers.
namespace vexac::cmd {

inline constexpr std::int16_t Settings = 32501;
inline constexpr std::int16_t Export = 32502;
inline constexpr std::int16_t Help = 32503;
inline constexpr std::int16_t SyncOnce = 32505;
inline constexpr std::int16_t About = 32506;
inline constexpr std::int16_t SyncView = 32507;
inline constexpr std::int16_t StartVexaRender = 32509;
inline constexpr std::int16_t SyncCamera = 32510;
inline constexpr std::int16_t Toolbar = 32513;
inline constexpr std::int16_t SyncLight = 32514;
inline constexpr std::int16_t LiveSync = 32515;

// Every command is registered with a prompt string list id of its command id plus this offset (the
// module carries no lists with those ids).
inline constexpr std::int16_t PromptIdOffset = 30;
// Item index of the command's item within its string list.
inline constexpr std::int32_t ItemIndex = 1;

} // namespace vexac::cmd

// Dialog resources.
namespace vexac::dlg {

inline constexpr std::int16_t About = 32600;            // "About Vexa Sync"
inline constexpr std::int16_t NewestVersion = 32602;    // "Notice"
inline constexpr std::int16_t Settings = 32608;         // "Settings"
inline constexpr std::int16_t NetworkError = 32610;     // "Error"
inline constexpr std::int16_t ConnectError = 32611;     // "Connect Error"
inline constexpr std::int16_t NotSaved = 32617;         // "Not Save"
inline constexpr std::int16_t SettingsDenied = 32618;   // "Denied Read/Write Permisson"
inline constexpr std::int16_t ExportDenied = 32619;     // "Denied Read/Write Permisson"
inline constexpr std::int16_t Not3DWindow = 32620;      // "Not 3D Window"
inline constexpr std::int16_t Fail = 32622;             // "Error", with the banner
inline constexpr std::int16_t SetVexaPath = 32623;      // "Set Vexa Path"
inline constexpr std::int16_t VexaPathSetError = 32624; // "Vexa Path Set Error"
inline constexpr std::int16_t Palette = 32625;          // "VexaC palette"

} // namespace vexac::dlg
