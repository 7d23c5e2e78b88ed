/*
 * Turns string lists from a module's resources into menu items and keeps their handlers and flags
 * for later lookup. registerMenu must come first, because installHandler, getFlags and setFlags
 * fail for items that are not in the list. A mutex guards the items, and transcript lines are
 * written after it is released. Whether an item can be used depends on both its disabled flag and
 * the window letters parsed from its text.
 */
#include "sim/MenuRegistry.hpp"

#include "RS.hpp"
#include "sim/TextUtil.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace sim {

// Splits a text into its label and the codes after each caret. "Show^E3^ES^G^12" gives the label
// "Show", window letters "3S", startsDisabled true and icon 12. Codes of other forms are skipped.
MenuItemString parseMenuItemString(std::string_view text) {
    MenuItemString out;
    const std::size_t firstCaret = text.find('^');
    out.label = std::string(trim(text.substr(0, firstCaret)));
    if (firstCaret == std::string_view::npos) {
        return out;
    }
    std::string_view rest = text.substr(firstCaret);
    std::string_view lastCode;
    while (!rest.empty()) {
        // rest starts with '^'
        std::size_t next = rest.find('^', 1);
        // The code lies between two carets: in "^E3^G" the next caret is at 3, so 2 characters are
        // taken. The last code runs to the end of the text.
        std::string_view code =
            rest.substr(1, next == std::string_view::npos ? std::string_view::npos : next - 1);
        if (code.size() == 2 && code[0] == 'E') {
            out.windowLetters += code[1];
        } else if (code == "G") {
            out.startsDisabled = true;
        }
        lastCode = code;
        rest = next == std::string_view::npos ? std::string_view{} : rest.substr(next);
    }
    std::int32_t icon = 0;
    const auto [end, ec] = std::from_chars(lastCode.data(), lastCode.data() + lastCode.size(), icon);
    // Only the last code can be the icon, and it must be a number as a whole: "12a" stops the
    // parse early and sets no icon, and neither does an empty code after a closing caret.
    if (ec == std::errc() && end == lastCode.data() + lastCode.size() && !lastCode.empty()) {
        out.icon = icon;
    }
    return out;
}

// The floor plan needs no letter, so an item without window codes works there and nowhere else.
// Window types not listed here enable nothing.
bool windowEnablesItem(std::string_view windowLetters, API_WindowTypeID window) {
    char letter = 0;
    switch (window) {
    case APIWind_FloorPlanID:
        return true;
    case APIWind_3DModelID:
        letter = '3';
        break;
    case APIWind_SectionID:
        letter = 'S';
        break;
    case APIWind_DetailID:
        letter = 'D';
        break;
    case APIWind_LayoutID:
        letter = 'L';
        break;
    default:
        return false;
    }
    return windowLetters.find(letter) != std::string_view::npos;
}

GSErrCode MenuRegistry::registerMenu(const API_MenuRegistration* reg, GSResModule module) {
    if (reg == nullptr) {
        return APIERR_GENERAL;
    }
    // An unknown module and an unknown list both leave this empty, and so share the error path
    // below.
    std::vector<GS::UniString> strings;
    if (const RS::ModuleResources* resources = RS::findResourceModule(module); resources != nullptr) {
        if (const auto list = resources->stringLists.find(reg->menuStrResID);
            list != resources->stringLists.end()) {
            strings = list->second;
        }
    }
    if (strings.empty()) {
        transcript.add(LineKind::Menu,
                       "register " + std::to_string(reg->menuStrResID) + ": no such string list");
        return APIERR_GENERAL;
    }
    // With two or more strings the first is the menu title and the rest are items; a lone string
    // is itself the item.
    const bool hasTitle = strings.size() > 1;
    std::vector<MenuItem> added;
    for (std::size_t i = hasTitle ? 1 : 0; i < strings.size(); ++i) {
        MenuItem item;
        item.listId = reg->menuStrResID;
        // Item numbers start at 1 either way: with a title, strings[1] becomes item 1, and a lone
        // strings[0] becomes 0 + 1.
        item.itemIndex = std::int32_t(hasTitle ? i : i + 1);
        item.promptId = reg->promptStrResID;
        item.title = hasTitle ? strings.front().ToUtf8() : std::string();
        item.text = strings[i].ToUtf8();
        item.parsed = parseMenuItemString(item.text);
        // Only the first item of the list can carry the separator, as `added` is still empty just
        // then.
        item.separatorBefore = (reg->menuFlags & MenuFlag_SeparatorBefore) != 0 && added.empty();
        item.flags = item.parsed.startsDisabled ? API_MenuItemDisabled : 0;
        added.push_back(std::move(item));
    }
    {
        std::lock_guard lock(menuMutex);
        // Every registered list has an item 1, so finding it means the list is already in. The
        // test and the insert share one lock, so two threads cannot both register the same list.
        if (lookup(reg->menuStrResID, 1) != nullptr) {
            return APIERR_GENERAL; // registered twice
        }
        menuItems.insert(menuItems.end(), added.begin(), added.end());
    }
    // The registry got copies, so `added` can be logged here without the lock.
    for (const MenuItem& item : added) {
        std::string line = "register " + std::to_string(item.listId) + "/" + std::to_string(item.itemIndex) +
                           " " + quote(item.parsed.label);
        if (!item.title.empty()) {
            line += " in " + quote(item.title);
        }
        if (item.parsed.icon) {
            line += ", icon " + std::to_string(*item.parsed.icon);
            if (!RS::hasIcon(module, *item.parsed.icon)) {
                line += " (not in the module)";
            }
        }
        if (item.separatorBefore) {
            line += ", separator before";
        }
        if (item.parsed.startsDisabled) {
            line += ", starts disabled";
        }
        transcript.add(LineKind::Menu, line);
    }
    return NoError;
}

// The handler is set on every item of the list and replaces an earlier one.
GSErrCode MenuRegistry::installHandler(std::int16_t listId, APIMenuCommandProc handler) {
    std::lock_guard lock(menuMutex);
    bool found = false;
    for (MenuItem& item : menuItems) {
        if (item.listId == listId) {
            item.handler = handler;
            found = true;
        }
    }
    return found ? NoError : APIERR_GENERAL;
}

GSErrCode MenuRegistry::getFlags(const API_MenuItemRef* ref, std::uint32_t* flags) const {
    if (ref == nullptr || flags == nullptr) {
        return APIERR_GENERAL;
    }
    std::lock_guard lock(menuMutex);
    const MenuItem* item = lookup(ref->menuResID, ref->itemIndex);
    if (item == nullptr) {
        return APIERR_GENERAL;
    }
    *flags = item->flags;
    return NoError;
}

GSErrCode MenuRegistry::setFlags(const API_MenuItemRef* ref, std::uint32_t flags) {
    if (ref == nullptr) {
        return APIERR_GENERAL;
    }
    std::string change;
    {
        std::lock_guard lock(menuMutex);
        MenuItem* item = lookup(ref->menuResID, ref->itemIndex);
        if (item == nullptr) {
            return APIERR_GENERAL;
        }
        const std::uint32_t old = item->flags;
        item->flags = flags;
        // The exclusive or leaves only the bits that changed: going from disabled to disabled and
        // checked reports just " checked". Setting the same flags again writes nothing to the
        // transcript.
        if ((old ^ flags) & API_MenuItemDisabled) {
            change += (flags & API_MenuItemDisabled) ? " disabled" : " enabled";
        }
        if ((old ^ flags) & API_MenuItemChecked) {
            change += (flags & API_MenuItemChecked) ? " checked" : " unchecked";
        }
        if (!change.empty()) {
            change = quote(item->parsed.label) + change;
        }
    }
    if (!change.empty()) {
        transcript.add(LineKind::Menu, change);
    }
    return NoError;
}

// The caller gets a copy, so changes made to it do not reach the registry.
std::vector<MenuItem> MenuRegistry::items() const {
    std::lock_guard lock(menuMutex);
    return menuItems;
}

std::optional<MenuItem> MenuRegistry::find(std::string_view labelOrId) const {
    const std::string_view key = trim(labelOrId);
    std::int32_t id = 0;
    const auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), id);
    // The whole key must be a number to count as a list id; "12 x" is compared as a label.
    const bool numeric = ec == std::errc() && end == key.data() + key.size();
    std::lock_guard lock(menuMutex);
    for (const MenuItem& item : menuItems) {
        // An id finds just item 1 of its list, so further items are reached by label. Among equal
        // labels the one registered first wins.
        if (numeric ? (item.listId == id && item.itemIndex == 1) : sameLabel(item.parsed.label, key)) {
            return item;
        }
    }
    return std::nullopt;
}

bool MenuRegistry::isEnabled(const MenuItem& item, API_WindowTypeID window) {
    return !item.disabledFlag() && windowEnablesItem(item.parsed.windowLetters, window);
}

void MenuRegistry::clear() {
    std::lock_guard lock(menuMutex);
    menuItems.clear();
}

// Takes no lock itself: callers hold menuMutex and must keep it while they use the pointer, since
// registering more items may move the vector's storage and clear() destroys the items.
MenuItem* MenuRegistry::lookup(std::int16_t listId, std::int32_t itemIndex) {
    const auto it = std::find_if(menuItems.begin(), menuItems.end(), [&](const MenuItem& item) {
        return item.listId == listId && item.itemIndex == itemIndex;
    });
    return it == menuItems.end() ? nullptr : &*it;
}

const MenuItem* MenuRegistry::lookup(std::int16_t listId, std::int32_t itemIndex) const {
    // Dropping const is harmless here, as the other overload only searches.
    return const_cast<MenuRegistry*>(this)->lookup(listId, itemIndex);
}

} // namespace sim
