#pragma once
// The host's menus: items registered by the add-on from its menu string lists, their flag words, the
// command handlers installed for them, and the host's own enabling by window kind.
//
// A menu string list holds the submenu title followed by the item strings (a list with a single string
// is one item without a title). Item index 1 is the first item string. An item string is the label
// followed by control codes: "^E<letter>" names a further window kind in which the item is enabled (the
// floor plan always enables), "^G" starts the item disabled, and the number after the last "^" is the
// item's icon.

#include "HostAPI.hpp"
#include "sim/Transcript.hpp"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

struct MenuItemString {
    std::string label;                // the text before the first "^"
    std::string windowLetters;        // the letters after each "^E", in order
    bool startsDisabled = false;      // "^G"
    std::optional<std::int32_t> icon; // the number after the last "^"
};

MenuItemString parseMenuItemString(std::string_view text);

// Whether the host enables an item with these "^E" letters in that window kind.
bool windowEnablesItem(std::string_view windowLetters, API_WindowTypeID window);

struct MenuItem {
    std::int16_t listId = 0;
    std::int32_t itemIndex = 1;
    std::int16_t promptId = 0;
    std::string title; // the submenu title ("" when none)
    std::string text;  // the item string as stored
    MenuItemString parsed;
    bool separatorBefore = false;
    std::uint32_t flags = 0; // API_MenuItemDisabled, API_MenuItemChecked
    APIMenuCommandProc handler = nullptr;

    bool disabledFlag() const { return (flags & API_MenuItemDisabled) != 0; }
    bool checked() const { return (flags & API_MenuItemChecked) != 0; }
};

class MenuRegistry {
public:
    explicit MenuRegistry(Transcript& transcript) : transcript(transcript) {}

    // The table calls. Registration reads the item strings from `module`.
    GSErrCode registerMenu(const API_MenuRegistration* reg, GSResModule module);
    GSErrCode installHandler(std::int16_t listId, APIMenuCommandProc handler);
    GSErrCode getFlags(const API_MenuItemRef* ref, std::uint32_t* flags) const;
    GSErrCode setFlags(const API_MenuItemRef* ref, std::uint32_t flags);

    std::vector<MenuItem> items() const;
    // By label (trimmed, case-insensitive) or by string list id ("32509"); nullopt when none.
    std::optional<MenuItem> find(std::string_view labelOrId) const;
    // What a user sees: the item's flag word and the host's enabling by window kind.
    static bool isEnabled(const MenuItem& item, API_WindowTypeID window);

    void clear();

private:
    MenuItem* lookup(std::int16_t listId, std::int32_t itemIndex);
    const MenuItem* lookup(std::int16_t listId, std::int32_t itemIndex) const;

    Transcript& transcript;
    mutable std::mutex menuMutex; // guards menuItems (flags are read and written from worker threads too)
    std::vector<MenuItem> menuItems;
};

} // namespace sim
