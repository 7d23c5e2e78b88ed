#pragma once
// The POSIX stand-in for the current user's registry hive: keys and REG_SZ values held in memory and
// written to / read from a UTF-8 text file. Key paths and value names compare case-insensitively and
// keep the spelling of their first creation, as the Windows registry does.
//
// File format, one record per line ("\n"), fields separated by one TAB:
//   VEXA-REGISTRY<TAB>1                first line, format name and version
//   K<TAB><key path>                   a key ("SOFTWARE\RIZODODEZUDAR\common"); every parent key
//                                      has its own K line before it
//   V<TAB><value name><TAB><data>      a REG_SZ value of the latest K line
// In key paths, names and data, '%', TAB, CR, LF and the other control characters are written as
// %XX (two upper-case hex digits of the byte) and a lone UTF-16 surrogate as %uXXXX, so every text
// survives the trip unchanged.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::registry_store {

// A key path split into its names, or nullopt when the path is not valid: an empty name (leading
// backslash, two backslashes in a row). One trailing backslash is ignored; "" is the hive itself.
std::optional<std::vector<std::u16string>> splitKeyPath(std::u16string_view path);

class Store {
public:
    bool keyExists(std::u16string_view path) const;
    // Creates the key and its missing parents. False for an invalid path.
    bool createKey(std::u16string_view path);
    std::optional<std::u16string> readString(std::u16string_view path, std::u16string_view name) const;
    // Creates the key when missing. The data ends at its first NUL, as REG_SZ data does.
    bool writeString(std::u16string_view path, std::u16string_view name, std::u16string_view data);

    std::string serialize() const;
    // Nullopt when the text is not a store file or a line is damaged.
    static std::optional<Store> parse(std::string_view text);

    friend bool operator==(const Store&, const Store&) = default;

private:
    struct Value {
        std::u16string name;
        std::u16string data;
        friend bool operator==(const Value&, const Value&) = default;
    };
    struct Key {
        std::u16string path;                    // as first created, names joined by backslashes
        std::map<std::u16string, Value> values; // by folded name
        friend bool operator==(const Key&, const Key&) = default;
    };

    const Key* findKey(std::u16string_view path) const;
    Key* findOrCreateKey(std::u16string_view path);

    std::map<std::u16string, Key> keys; // by folded path; "" (the hive) only once it holds values
};

} // namespace platform::registry_store
