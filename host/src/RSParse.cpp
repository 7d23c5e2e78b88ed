// Reads a module's resource document (JSON; the format is described in docs/resources.md).

#include "RS.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <set>
#include <stdexcept>
#include <string>

namespace RS {

namespace {

using Json = nlohmann::json;

// Gives every complaint the same form, with the place first, for example: resources:
// dialogs[2].items[0]: missing "kind".
[[noreturn]] void fail(const std::string& where, const std::string& what) {
    throw std::runtime_error("resources: " + where + ": " + what);
}

// Refuses unknown keys, so that a misspelt optional key fails loudly instead of quietly leaving
// its default in force. The object readers below call this before anything else, which also
// ensures that their key lookups work on an object.
void checkKeys(const Json& object, const std::string& where, std::initializer_list<const char*> allowed) {
    if (!object.is_object()) {
        fail(where, "expected an object");
    }
    for (const auto& [key, value] : object.items()) {
        if (key == "comment") {
            continue; // free text for the resource's author
        }
        bool known = false;
        for (const char* name : allowed) {
            known = known || key == name;
        }
        if (!known) {
            fail(where, "unknown key \"" + key + "\"");
        }
    }
}

// Without a fallback the key is required. A fallback is returned as given, without the range test,
// so the caller must pass one that fits. A number written as 3.0 is refused, because the library
// holds it as floating point.
std::int64_t readInteger(const Json& object, const char* key, const std::string& where, std::int64_t min,
                         std::int64_t max, std::optional<std::int64_t> fallback = std::nullopt) {
    const auto it = object.find(key);
    if (it == object.end()) {
        if (!fallback) {
            fail(where, std::string("missing \"") + key + "\"");
        }
        return *fallback;
    }
    if (!it->is_number_integer()) {
        fail(where, std::string("\"") + key + "\" must be an integer");
    }
    // The parser holds non-negative integers as unsigned. They are compared with max before the
    // conversion, because 18446744073709551615 would turn into -1 and could then pass the test
    // below. The comparison relies on max not being negative, which holds for both callers.
    const bool isUnsigned = it->is_number_unsigned();
    if (isUnsigned && it->get<std::uint64_t>() > static_cast<std::uint64_t>(max)) {
        fail(where, std::string("\"") + key + "\" out of range");
    }
    const auto value =
        isUnsigned ? static_cast<std::int64_t>(it->get<std::uint64_t>()) : it->get<std::int64_t>();
    if (value < min || value > max) {
        fail(where, std::string("\"") + key + "\" out of range");
    }
    return value;
}

// A value from the document must lie in 0..32767, so the narrowing keeps it intact. Zero is let
// through here; readDialog refuses it for items.
std::int16_t readId16(const Json& object, const char* key, const std::string& where,
                      std::optional<std::int64_t> fallback = std::nullopt) {
    return static_cast<std::int16_t>(
        readInteger(object, key, where, 0, std::numeric_limits<std::int16_t>::max(), fallback));
}

// The fallback has no default argument, so each caller decides openly: std::nullopt makes the key
// required, as for icon ids, and 0 makes it optional, as for sizes.
std::int32_t readInt32(const Json& object, const char* key, const std::string& where,
                       std::optional<std::int64_t> fallback) {
    return static_cast<std::int32_t>(readInteger(object, key, where, std::numeric_limits<std::int32_t>::min(),
                                                 std::numeric_limits<std::int32_t>::max(), fallback));
}

// A missing key means empty text. A key that is present with another type, null included, is an
// error.
GS::UniString readText(const Json& object, const char* key, const std::string& where) {
    const auto it = object.find(key);
    if (it == object.end()) {
        return {};
    }
    if (!it->is_string()) {
        fail(where, std::string("\"") + key + "\" must be a string");
    }
    return GS::UniString(it->get_ref<const std::string&>());
}

// A missing key means false; 0 and 1 are not accepted in place of false and true.
bool readBool(const Json& object, const char* key, const std::string& where) {
    const auto it = object.find(key);
    if (it == object.end()) {
        return false;
    }
    if (!it->is_boolean()) {
        fail(where, std::string("\"") + key + "\" must be true or false");
    }
    return it->get<bool>();
}

// Null means the key is absent, which callers treat like an empty array. Otherwise the pointer
// leads into the document and is valid only while that lives unchanged.
const Json* readArray(const Json& object, const char* key, const std::string& where) {
    const auto it = object.find(key);
    if (it == object.end()) {
        return nullptr;
    }
    if (!it->is_array()) {
        fail(where, std::string("\"") + key + "\" must be an array");
    }
    return &*it;
}

ItemKind readKind(const Json& item, const std::string& where) {
    static const std::pair<const char*, ItemKind> kinds[] = {
        {"button", ItemKind::Button},
        {"iconButton", ItemKind::IconButton},
        {"iconPushCheck", ItemKind::IconPushCheck},
        {"leftText", ItemKind::LeftText},
        {"textEdit", ItemKind::TextEdit},
        {"iconItem", ItemKind::IconItem},
        {"separator", ItemKind::Separator},
    };
    // There is no default kind: an absent key and one that is not a string get the same message.
    const auto it = item.find("kind");
    if (it == item.end() || !it->is_string()) {
        fail(where, "missing \"kind\"");
    }
    const auto& name = it->get_ref<const std::string&>();
    // Names are compared exactly, case included. A new kind needs an entry in the table above, or
    // documents that use it are refused.
    for (const auto& [text, kind] : kinds) {
        if (name == text) {
            return kind;
        }
    }
    fail(where, "unknown item kind \"" + name + "\"");
}

// An item may leave out its rectangle and gets a default one. If present, it must hold four
// numbers, the last two being a size and not the opposite corner.
Rect readRect(const Json& item, const std::string& where) {
    const auto it = item.find("rect");
    if (it == item.end()) {
        return {};
    }
    if (!it->is_array() || it->size() != 4) {
        fail(where, "\"rect\" must be [left, top, width, height]");
    }
    constexpr std::int64_t lowest = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t highest = std::numeric_limits<std::int32_t>::max();
    std::int32_t v[4] = {};
    for (std::size_t i = 0; i < 4; ++i) {
        const Json& n = (*it)[i];
        // An unsigned value above the signed range would read back negative: test it as unsigned.
        const bool inRange = n.is_number_unsigned()
                                 ? n.get<std::uint64_t>() <= static_cast<std::uint64_t>(highest)
                                 : n.is_number_integer() && n.get<std::int64_t>() >= lowest &&
                                       n.get<std::int64_t>() <= highest;
        if (!inRange) {
            fail(where, "\"rect\" must hold four 32-bit integers");
        }
        // The range test above makes both conversions exact.
        v[i] = static_cast<std::int32_t>(n.get<std::int64_t>());
    }
    // Only the size must not be negative; left and top may be.
    if (v[2] < 0 || v[3] < 0) {
        fail(where, "\"rect\" has a negative size");
    }
    // Adding in 64 bits keeps the test itself from overflowing: left 2147483000 with width 1000
    // gives 2147484000, which is above 2147483647. Whoever adds position and size later can thus
    // stay within 32 bits.
    if (std::int64_t{v[0]} + v[2] > highest || std::int64_t{v[1]} + v[3] > highest) {
        fail(where, "\"rect\" reaches past the coordinate range");
    }
    return Rect{v[0], v[1], v[2], v[3]};
}

// Reads only the strings; the caller reads the id. Their order matters, because RSGetIndString
// finds them by position: the first one answers to index 1.
std::vector<GS::UniString> readStringList(const Json& list, const std::string& where) {
    checkKeys(list, where, {"id", "strings"});
    const Json* strings = readArray(list, "strings", where);
    std::vector<GS::UniString> result;
    // A list without strings is still registered under its id, as an empty list.
    if (strings == nullptr) {
        return result;
    }
    for (std::size_t i = 0; i < strings->size(); ++i) {
        if (!(*strings)[i].is_string()) {
            fail(where + ".strings[" + std::to_string(i) + "]", "expected a string");
        }
        result.emplace_back((*strings)[i].get_ref<const std::string&>());
    }
    return result;
}

// Only the dialog's id is required; the other keys fall back to false, 0, empty text or no items.
DialogTemplate readDialog(const Json& dialog, const std::string& where) {
    checkKeys(dialog, where, {"id", "palette", "width", "height", "title", "defaultItem", "items"});
    DialogTemplate result;
    result.id = readId16(dialog, "id", where);
    result.palette = readBool(dialog, "palette", where);
    result.width = readInt32(dialog, "width", where, 0);
    result.height = readInt32(dialog, "height", where, 0);
    result.title = readText(dialog, "title", where);
    result.defaultItem = readId16(dialog, "defaultItem", where, 0);
    std::set<std::int16_t> ids;
    if (const Json* items = readArray(dialog, "items", where); items != nullptr) {
        for (std::size_t i = 0; i < items->size(); ++i) {
            const Json& item = (*items)[i];
            const std::string itemWhere = where + ".items[" + std::to_string(i) + "]";
            checkKeys(item, itemWhere, {"id", "kind", "rect", "text", "icon", "standardIcon"});
            ItemTemplate t;
            // An item without an id gets its place in the array, counted from 1, so the third item
            // becomes 3. Mixing both ways can clash: if the first item states id 2 and the second
            // states none, both are 2 and the dialog is refused.
            t.id = readId16(item, "id", itemWhere, static_cast<std::int64_t>(i + 1));
            // Zero is kept free because a defaultItem of 0 means that the dialog has none.
            if (t.id == 0) {
                fail(itemWhere, "item ids start at 1");
            }
            if (!ids.insert(t.id).second) {
                fail(itemWhere, "item id " + std::to_string(t.id) + " used twice");
            }
            t.kind = readKind(item, itemWhere);
            t.rect = readRect(item, itemWhere);
            t.text = readText(item, "text", itemWhere);
            t.icon = readInt32(item, "icon", itemWhere, 0);
            t.standardIcon = readBool(item, "standardIcon", itemWhere);
            result.items.push_back(std::move(t));
        }
    }
    // Can be tested only now that all items have been read, since the default may name any of
    // them.
    if (result.defaultItem != 0 && !ids.contains(result.defaultItem)) {
        fail(where, "\"defaultItem\" names no item");
    }
    return result;
}

// An icon needs an id and a non-empty file name. Whether the file exists is not looked at here,
// and a size left out is stored as 0.
IconResource readIcon(const Json& icon, const std::string& where) {
    checkKeys(icon, where, {"id", "file", "width", "height"});
    IconResource result;
    result.id = readInt32(icon, "id", where, std::nullopt);
    const auto file = icon.find("file");
    if (file == icon.end() || !file->is_string() || file->get_ref<const std::string&>().empty()) {
        fail(where, "missing \"file\"");
    }
    result.file = file->get<std::string>();
    result.width = readInt32(icon, "width", where, 0);
    result.height = readInt32(icon, "height", where, 0);
    return result;
}

// Keeps the values in document order. A record without values is allowed and gives an empty
// vector.
std::vector<std::uint32_t> readIdentifier(const Json& record, const std::string& where) {
    checkKeys(record, where, {"id", "values"});
    std::vector<std::uint32_t> values;
    if (const Json* array = readArray(record, "values", where); array != nullptr) {
        for (std::size_t i = 0; i < array->size(); ++i) {
            const Json& v = (*array)[i];
            // Negative numbers and fractions fail the type test, and 4294967296 fails the range
            // test, so the narrowing below loses nothing.
            if (!v.is_number_unsigned() ||
                v.get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max()) {
                fail(where + ".values[" + std::to_string(i) + "]", "expected an unsigned 32-bit integer");
            }
            values.push_back(static_cast<std::uint32_t>(v.get<std::uint64_t>()));
        }
    }
    return values;
}

// emplace does not replace an existing entry but reports it, so a second definition of an id
// becomes an error instead of being dropped unnoticed. The key is printed with std::to_string and
// must therefore be a number.
template <typename Map, typename Key>
void insertUnique(Map& map, Key key, typename Map::mapped_type value, const std::string& where,
                  const char* what) {
    if (!map.emplace(key, std::move(value)).second) {
        fail(where, std::string(what) + " " + std::to_string(key) + " defined twice");
    }
}

// Runs `read` on each element of the array `key` of the document.
template <typename Read> void forEach(const Json& document, const char* key, Read read) {
    // A missing array runs nothing, so each section of the document is optional. The second
    // argument to `read` is the place used in messages, such as "icons[0]".
    if (const Json* array = readArray(document, key, "document"); array != nullptr) {
        for (std::size_t i = 0; i < array->size(); ++i) {
            read((*array)[i], std::string(key) + "[" + std::to_string(i) + "]");
        }
    }
}

} // namespace

// Builds the result locally and throws std::runtime_error at the first fault found, so a caller
// gets either the complete resources or none. An empty object is a valid document and gives empty
// resources.
ModuleResources parseModuleResources(std::string_view json) {
    Json document;
    try {
        document = Json::parse(json.begin(), json.end());
    } catch (const nlohmann::json::exception& e) {
        // Syntax errors, and numbers out of range (1e309), which the library reports apart. Its message
        // repeats the token it stopped at: quote only the beginning.
        std::string reason = e.what();
        // Keeps at most 300 bytes of the library's message, plus the three dots.
        if (reason.size() > 300) {
            reason.resize(300);
            reason += "...";
        }
        fail("document", "not valid JSON: " + reason);
    }
    // A document that parses but is not an object, such as a bare array, is refused here.
    checkKeys(document, "document", {"stringLists", "dialogs", "icons", "identifiers"});

    ModuleResources result;
    forEach(document, "stringLists", [&](const Json& list, const std::string& where) {
        const std::int16_t id = readId16(list, "id", where);
        insertUnique(result.stringLists, id, readStringList(list, where), where, "string list");
    });
    forEach(document, "dialogs", [&](const Json& dialog, const std::string& where) {
        DialogTemplate t = readDialog(dialog, where);
        // The id is copied out first, so that the key does not depend on a template that is being
        // moved in the same call.
        const std::int16_t id = t.id;
        insertUnique(result.dialogs, id, std::move(t), where, "dialog");
    });
    forEach(document, "icons", [&](const Json& icon, const std::string& where) {
        IconResource r = readIcon(icon, where);
        const std::int32_t id = r.id;
        insertUnique(result.icons, id, std::move(r), where, "icon");
    });
    forEach(document, "identifiers", [&](const Json& record, const std::string& where) {
        // Unlike the ids of string lists and dialogs, this one uses the full 32-bit range and may
        // be negative.
        const std::int32_t id = readInt32(record, "id", where, std::nullopt);
        insertUnique(result.identifiers, id, readIdentifier(record, where), where, "identifier record");
    });
    return result;
}

// Takes the source by value because its entries are moved out of it; a caller that still needs its
// own set passes a copy.
void mergeModuleResources(ModuleResources& target, ModuleResources source) {
    // All or nothing: a clash leaves the target as it was.
    const auto checkMap = [](const auto& into, const auto& from, const char* what) {
        for (const auto& entry : from) {
            if (into.contains(entry.first)) {
                fail("merge", std::string(what) + " " + std::to_string(entry.first) + " defined twice");
            }
        }
    };
    // All four kinds are checked before the first merge. If the target has dialog 2 and the source
    // brings string list 5 and another dialog 2, the call throws and string list 5 is not added
    // either. Ids need to be unique only within their kind.
    checkMap(target.stringLists, source.stringLists, "string list");
    checkMap(target.dialogs, source.dialogs, "dialog");
    checkMap(target.icons, source.icons, "icon");
    checkMap(target.identifiers, source.identifiers, "identifier record");
    // merge would silently leave an entry with a clashing key behind in the source; after the
    // checks above there is none, so every entry moves over.
    target.stringLists.merge(source.stringLists);
    target.dialogs.merge(source.dialogs);
    target.icons.merge(source.icons);
    target.identifiers.merge(source.identifiers);
}

} // namespace RS
