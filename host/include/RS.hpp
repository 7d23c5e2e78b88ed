#pragma once
// The host's resource manager: string lists, dialog layouts and icons carried by a module.
// The host reads a module's resources when it loads it and hands them to this library
// (registerResourceModule); add-ons read them by resource module handle and id.

#include "GSRoot.hpp"
#include "HostExport.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace RS {

struct Rect {
    std::int32_t left = 0, top = 0, width = 0, height = 0;
};

enum class ItemKind {
    Button,
    IconButton,
    IconPushCheck,
    LeftText,
    TextEdit,
    IconItem,
    Separator,
};

struct ItemTemplate {
    std::int16_t id = 0; // 1-based item id within its dialog
    ItemKind kind = ItemKind::Button;
    Rect rect;
    GS::UniString text;
    std::int32_t icon = 0;     // icon resource id, or host standard icon number when standardIcon
    bool standardIcon = false; // a host standard icon (0 = error, 2 = note, 6 = folder, ...)
};

struct DialogTemplate {
    std::int16_t id = 0;
    bool palette = false;
    std::int32_t width = 0, height = 0;
    GS::UniString title;
    std::vector<ItemTemplate> items;
    std::int16_t defaultItem = 0; // the item the host "presses" for Enter; 0 = none
};

struct IconResource {
    std::int32_t id = 0;
    std::string file; // image file name inside the module's resources
    std::int32_t width = 0, height = 0;
};

// Everything a module carries.
struct ModuleResources {
    std::map<std::int16_t, std::vector<GS::UniString>> stringLists; // items in order (item 1 first)
    std::map<std::int16_t, DialogTemplate> dialogs;                 // dialogs and palettes
    std::map<std::int32_t, IconResource> icons;
    std::map<std::int32_t, std::vector<std::uint32_t>> identifiers; // e.g. the add-on identifier record
};

// Host side: makes a module's resources readable under a handle; returns the handle.
VEXAHOST_API GSResModule registerResourceModule(ModuleResources resources);
VEXAHOST_API void unregisterResourceModule(GSResModule module);

// Parses the module resource text (JSON, see docs/resources.md) into ModuleResources.
// Throws std::runtime_error with a readable message on malformed input.
VEXAHOST_API ModuleResources parseModuleResources(std::string_view json);
// Moves every resource of `source` into `target` (a module may carry several documents). Throws
// std::runtime_error, leaving `target` unchanged, when an id is defined in both.
VEXAHOST_API void mergeModuleResources(ModuleResources& target, ModuleResources source);

VEXAHOST_API const ModuleResources* findResourceModule(GSResModule module);
VEXAHOST_API std::optional<DialogTemplate> loadDialog(GSResModule module, std::int16_t dialogId);
VEXAHOST_API bool hasIcon(GSResModule module, std::int32_t iconId);

} // namespace RS

// Reads item `index` (1-based) of string list `listId` of `module` into `result`.
// Returns false (and leaves `result` empty) when the list or the item does not exist.
VEXAHOST_API bool RSGetIndString(GS::UniString* result, std::int16_t listId, std::int32_t index,
                                 GSResModule module);
