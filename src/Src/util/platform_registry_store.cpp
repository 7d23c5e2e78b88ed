/*
 * Keeps registry keys and their string values in a map and turns that map into text and back.
 * Lookups and writes take the same route: splitKeyPath validates the path, the names are joined
 * again and folded, and the result is the map key, while the spelling to show stays inside the
 * entry. serialize walks the map and escapes whatever would break the line format. parse undoes
 * this and fills a new store through findOrCreateKey, so loaded keys obey the same rules as
 * created ones.
 */
#include "util/platform_registry_store.hpp"
#include "util/platform_unicode.hpp"

namespace platform::registry_store {
namespace {

// parse compares the whole first line with this, so another version number or a CR before the line
// feed makes it refuse the text.
constexpr std::string_view formatLine = "VEXA-REGISTRY\t1";

// Registry names compare without case. ASCII and the Latin-1 letters are folded, which covers the
// names this add-on and its companions use.
char16_t foldCase(char16_t c) {
    // Both ranges lie 0x20 below their small letters, so 0xC4 becomes 0xE4. 0xD7 is the
    // multiplication sign and 0xF7 the division sign, not a letter pair, so it stays as it is.
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) {
        return static_cast<char16_t>(c + 0x20);
    }
    return c;
}

std::u16string folded(std::u16string_view text) {
    std::u16string out(text);
    for (char16_t& c : out) {
        c = foldCase(c);
    }
    return out;
}

// Joining the split names drops a trailing backslash, so "A\B\" and "A\B" reach the same map key.
// A smaller count gives the path of a parent; it must not exceed names.size().
std::u16string joinPath(const std::vector<std::u16string>& names, std::size_t count) {
    std::u16string path;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) {
            path.push_back(u'\\');
        }
        path += names[i];
    }
    return path;
}

constexpr char hexDigits[] = "0123456789ABCDEF";

void appendEscaped(std::string& out, std::u16string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        const unicode::Decoded decoded = unicode::decodeUtf16(text, pos);
        const char32_t c = decoded.codePoint;
        if (!decoded.valid) {
            // The failed decode does not carry the original unit, so it is read from the text
            // again: a lone 0xD83D becomes "%uD83D".
            const char16_t unit = text[pos];
            out += "%u";
            for (int shift = 12; shift >= 0; shift -= 4) {
                out.push_back(hexDigits[(unit >> shift) & 0xF]);
            }
        } else if (c < 0x20 || c == 0x7F || c == U'%') {
            // Two digits are enough because c is below 0x80 here: TAB gives "%09". Escaping '%' as
            // "%25" keeps a literal "%41" from being read back as "A".
            out.push_back('%');
            out.push_back(hexDigits[c >> 4]);
            out.push_back(hexDigits[c & 0xF]);
        } else {
            unicode::appendUtf8(out, c);
        }
        pos += decoded.length;
    }
}

// Takes upper-case digits only, the form appendEscaped writes. The length is the caller's job:
// unescape passes two or four digits, so the value fits a char16_t.
std::optional<unsigned> hexValue(std::string_view digits) {
    unsigned value = 0;
    for (const char c : digits) {
        value <<= 4;
        if (c >= '0' && c <= '9') {
            value |= static_cast<unsigned>(c - '0');
        } else if (c >= 'A' && c <= 'F') {
            value |= static_cast<unsigned>(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
    }
    return value;
}

std::optional<std::u16string> unescape(std::string_view field) {
    std::u16string out;
    for (std::size_t pos = 0; pos < field.size();) {
        if (field[pos] == '%') {
            // 'u' is not a hex digit, so "%u" cannot be confused with the two-digit form.
            const bool unit = pos + 1 < field.size() && field[pos + 1] == 'u';
            const std::size_t start = pos + (unit ? 2 : 1);
            const std::size_t digits = unit ? 4 : 2;
            // The length is tested before substr, which would otherwise shorten the piece silently
            // and let a field ending in "%4" pass as the value 4.
            const auto value =
                start + digits <= field.size() ? hexValue(field.substr(start, digits)) : std::nullopt;
            if (!value) {
                return std::nullopt;
            }
            out.push_back(static_cast<char16_t>(*value));
            pos = start + digits;
            continue;
        }
        const unicode::Decoded decoded = unicode::decodeUtf8(field, pos);
        // appendEscaped writes control characters only in escaped form, so a raw one means a
        // damaged field.
        if (!decoded.valid || decoded.codePoint < 0x20 || decoded.codePoint == 0x7F) {
            return std::nullopt;
        }
        unicode::appendUtf16(out, decoded.codePoint);
        pos += decoded.length;
    }
    return out;
}

// Empty fields are kept and the result has at least one element, so parse may read fields[0]
// unchecked. A V line ending in a TAB has an empty third field, which stands for empty data.
std::vector<std::string_view> splitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    for (;;) {
        const auto tab = line.find('\t');
        fields.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos) {
            return fields;
        }
        line.remove_prefix(tab + 1);
    }
}

} // namespace

std::optional<std::vector<std::u16string>> splitKeyPath(std::u16string_view path) {
    if (!path.empty() && path.back() == u'\\') {
        path.remove_suffix(1);
    }
    std::vector<std::u16string> names;
    // Tested after the trailing backslash is gone, so a lone "\" also names the hive. The loop
    // below would reject an empty path as an empty name.
    if (path.empty()) {
        return names;
    }
    for (;;) {
        const auto separator = path.find(u'\\');
        const std::u16string_view name = path.substr(0, separator);
        if (name.empty()) {
            return std::nullopt;
        }
        names.emplace_back(name);
        if (separator == std::u16string_view::npos) {
            return names;
        }
        path.remove_prefix(separator + 1);
    }
}

const Store::Key* Store::findKey(std::u16string_view path) const {
    const auto names = splitKeyPath(path);
    if (!names) {
        return nullptr;
    }
    const auto found = keys.find(folded(joinPath(*names, names->size())));
    return found == keys.end() ? nullptr : &found->second;
}

Store::Key* Store::findOrCreateKey(std::u16string_view path) {
    const auto names = splitKeyPath(path);
    if (!names) {
        return nullptr;
    }
    Key* key = nullptr;
    if (names->empty()) {
        // The hive has no names, so the loop below does not run for it and its entry keeps an
        // empty path.
        key = &keys[u""];
    }
    // Missing parents are created on the way down; existing levels keep their spelling.
    std::u16string spelled;
    for (std::size_t level = 1; level <= names->size(); ++level) {
        const std::u16string candidate =
            spelled.empty() ? (*names)[level - 1] : spelled + u'\\' + (*names)[level - 1];
        // The lookup uses the folded prefix, but a new entry's path builds on its parent's stored
        // spelling: with "Software" present, "SOFTWARE\Foo" is kept as "Software\Foo".
        key = &keys[folded(joinPath(*names, level))];
        if (key->path.empty()) {
            key->path = candidate;
        }
        spelled = key->path;
    }
    return key;
}

bool Store::keyExists(std::u16string_view path) const {
    const auto names = splitKeyPath(path);
    // The hive exists even without an entry in the map.
    return names && (names->empty() || findKey(path) != nullptr);
}

bool Store::createKey(std::u16string_view path) {
    // keyExists goes first so that creating the hive succeeds without adding an entry, which would
    // show up in serialize and in comparisons.
    return keyExists(path) || findOrCreateKey(path) != nullptr;
}

std::optional<std::u16string> Store::readString(std::u16string_view path, std::u16string_view name) const {
    const Key* key = findKey(path);
    if (key == nullptr) {
        return std::nullopt;
    }
    const auto found = key->values.find(folded(name));
    if (found == key->values.end()) {
        return std::nullopt;
    }
    return found->second.data;
}

bool Store::writeString(std::u16string_view path, std::u16string_view name, std::u16string_view data) {
    Key* key = findOrCreateKey(path);
    if (key == nullptr) {
        return false;
    }
    // Without a NUL, find returns npos and substr keeps the whole text.
    data = data.substr(0, data.find(u'\0'));
    Value& value = key->values[folded(name)];
    if (value.name.empty()) {
        value.name = name;
    }
    value.data = data;
    return true;
}

std::string Store::serialize() const {
    std::string out(formatLine);
    out.push_back('\n');
    // A parent's folded path is a prefix of its children's, so map order writes the parent first.
    // parse relies on that to give the parent its own spelling before a child's path could supply
    // one.
    for (const auto& [foldedPath, key] : keys) {
        out += "K\t";
        appendEscaped(out, key.path);
        out.push_back('\n');
        for (const auto& [foldedName, value] : key.values) {
            out += "V\t";
            appendEscaped(out, value.name);
            out.push_back('\t');
            appendEscaped(out, value.data);
            out.push_back('\n');
        }
    }
    return out;
}

std::optional<Store> Store::parse(std::string_view text) {
    // Every line, the last included, ends with a line feed: a cut-off file is recognised as damaged.
    if (text.empty() || text.back() != '\n') {
        return std::nullopt;
    }
    Store store;
    Key* current = nullptr;
    bool first = true;
    while (!text.empty()) {
        const auto end = text.find('\n');
        // The text ends with a line feed at the start of each round, so find succeeds and end + 1
        // stays within it.
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        if (first) {
            if (line != formatLine) {
                return std::nullopt;
            }
            first = false;
            continue;
        }
        const std::vector<std::string_view> fields = splitFields(line);
        if (fields[0] == "K" && fields.size() == 2) {
            const auto path = unescape(fields[1]);
            // The pointer stays valid while later K lines add keys, since inserting into a
            // std::map does not move its elements. A bad field or path leaves it null, which the
            // check at the end of the loop turns into a failure.
            current = path ? store.findOrCreateKey(*path) : nullptr;
        } else if (fields[0] == "V" && fields.size() == 3 && current != nullptr) {
            const auto name = unescape(fields[1]);
            const auto data = unescape(fields[2]);
            if (!name || !data) {
                return std::nullopt;
            }
            // A repeated name replaces both spelling and data, whereas writeString keeps the first
            // spelling.
            Value& value = current->values[folded(*name)];
            value = {*name, *data};
            continue;
        } else {
            return std::nullopt;
        }
        if (current == nullptr) {
            return std::nullopt;
        }
    }
    return store;
}

} // namespace platform::registry_store
