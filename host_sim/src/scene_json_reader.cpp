// Typed access to the values of a JSON scene file, with errors that say where the bad value is.

#include "scene_json_reader.hpp"

#include "InputChecks.hpp"

#include <cmath>
#include <stdexcept>

namespace sim::detail {

namespace {

const char* kindOf(const nlohmann::json& value) {
    return value.type_name();
}

// JSON pointer escaping of one key (RFC 6901).
std::string escapeKey(std::string_view key) {
    std::string out;
    // One pass over the input keeps the "~" of an inserted "~1" from being escaped again: "a/b~c"
    // becomes "a~1b~0c".
    for (char c : key) {
        if (c == '~') {
            out += "~0";
        } else if (c == '/') {
            out += "~1";
        } else {
            out += c;
        }
    }
    return out;
}

// Gives 0..15, or -1 for a character that is no hex digit, which color() uses to refuse the text.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

} // namespace

void JsonNode::fail(const std::string& message) const {
    throw std::runtime_error(*file + ": at " + (pointer.empty() ? std::string("the top level") : pointer) +
                             ": " + message);
}

// Readers call this before looking up members, because has() and find() treat a value that is not
// an object as one without keys; a number in its place would otherwise pass as having nothing set.
void JsonNode::expectObject(std::initializer_list<std::string_view> allowed) const {
    if (!json->is_object()) {
        fail(std::string("expected an object, found ") + kindOf(*json));
    }
    for (const auto& item : json->items()) {
        bool known = false;
        for (std::string_view key : allowed) {
            known = known || key == item.key();
        }
        if (!known) {
            std::string list;
            for (std::string_view key : allowed) {
                list += (list.empty() ? "" : ", ") + std::string(key);
            }
            fail("unknown key " + jsonExcerpt(nlohmann::json(item.key())) + " (known keys: " + list + ")");
        }
    }
}

// The type test comes first, so asking a list or a number for a key gives false.
bool JsonNode::has(std::string_view key) const {
    return json->is_object() && json->contains(key);
}

// Checks first, so a missing key is reported with file and pointer and not as a nlohmann
// exception. The returned node borrows the JSON value and the file name, so both must outlive it.
JsonNode JsonNode::at(std::string_view key) const {
    if (!has(key)) {
        fail("missing required key \"" + std::string(key) + "\"");
    }
    return JsonNode(json->at(key), pointer + "/" + escapeKey(key), *file);
}

// A member that is present but null is returned as a node and does not count as absent. The
// defaulted readers below therefore refuse null instead of using the fallback.
std::optional<JsonNode> JsonNode::find(std::string_view key) const {
    if (!has(key)) {
        return std::nullopt;
    }
    return JsonNode(json->at(key), pointer + "/" + escapeKey(key), *file);
}

std::size_t JsonNode::arraySize() const {
    if (!json->is_array()) {
        fail(std::string("expected an array, found ") + kindOf(*json));
    }
    return json->size();
}

// The index is not checked; callers keep it below arraySize(), or test the size first as vec3()
// does.
JsonNode JsonNode::operator[](std::size_t index) const {
    return JsonNode((*json)[index], pointer + "/" + std::to_string(index), *file);
}

double JsonNode::number() const {
    if (!json->is_number()) {
        fail(std::string("expected a number, found ") + kindOf(*json));
    }
    const double v = json->get<double>();
    if (!std::isfinite(v)) {
        fail("expected a finite number");
    }
    return v;
}

// Returns a whole number within min..max, both included. A number written as 3.0 counts as whole
// and 3.5 does not.
std::int64_t JsonNode::integer(std::int64_t min, std::int64_t max) const {
    if (json->is_number_float()) {
        const double v = json->get<double>();
        if (v != std::floor(v)) {
            fail("expected a whole number, found " + jsonExcerpt(*json));
        }
    } else if (!json->is_number()) {
        fail(std::string("expected a whole number, found ") + kindOf(*json));
    }
    // Compared as an integer because a double cannot tell the largest values apart: with max at
    // INT64_MAX, 9223372036854775808 and max become the same double and would pass the test below.
    if (json->is_number_unsigned() && json->get<std::uint64_t>() > static_cast<std::uint64_t>(max)) {
        fail("number " + jsonExcerpt(*json) + " out of range " + std::to_string(min) + ".." +
             std::to_string(max));
    }
    // Catches negative numbers and those written with a fraction or exponent. The 32-bit limits
    // passed by the readers are exact as doubles.
    const double asDouble = json->get<double>();
    if (asDouble < static_cast<double>(min) || asDouble > static_cast<double>(max)) {
        fail("number " + jsonExcerpt(*json) + " out of range " + std::to_string(min) + ".." +
             std::to_string(max));
    }
    return json->is_number_float() ? static_cast<std::int64_t>(asDouble) : json->get<std::int64_t>();
}

bool JsonNode::boolean() const {
    if (!json->is_boolean()) {
        fail(std::string("expected true or false, found ") + kindOf(*json));
    }
    return json->get<bool>();
}

std::string JsonNode::string() const {
    if (!json->is_string()) {
        fail(std::string("expected a string, found ") + kindOf(*json));
    }
    return json->get<std::string>();
}

// The shape is checked first; each component is then read through its own node, so a bad y in
// "origin" is reported at ".../origin/1".
ModelerAPI::Vertex JsonNode::vec3() const {
    if (!json->is_array() || json->size() != 3) {
        fail("expected [x, y, z], found " + jsonExcerpt(*json));
    }
    return {(*this)[0].number(), (*this)[1].number(), (*this)[2].number()};
}

ModelerAPI::TextureCoordinate JsonNode::vec2() const {
    if (!json->is_array() || json->size() != 2) {
        fail("expected [u, v], found " + jsonExcerpt(*json));
    }
    return {(*this)[0].number(), (*this)[1].number()};
}

ModelerAPI::Color JsonNode::color() const {
    if (json->is_string()) {
        const std::string text = json->get<std::string>();
        if (text.size() == 7 && text[0] == '#') {
            int channel[3] = {};
            bool ok = true;
            // Channel i takes the characters at 1 + 2i and 2 + 2i. "#FF8000" gives 255, 128 and 0,
            // returned as 1.0, about 0.502 and 0.0.
            for (int i = 0; i < 3; ++i) {
                const int hi = hexDigit(text[1 + 2 * i]);
                const int lo = hexDigit(text[2 + 2 * i]);
                ok = ok && hi >= 0 && lo >= 0;
                // With a bad digit this value is meaningless, but `ok` is false then and it is not
                // used.
                channel[i] = hi * 16 + lo;
            }
            if (ok) {
                return {channel[0] / 255.0, channel[1] / 255.0, channel[2] / 255.0};
            }
        }
        fail("expected a colour \"#RRGGBB\" or [r, g, b], found \"" + text + "\"");
    }
    if (!json->is_array() || json->size() != 3) {
        fail("expected a colour [r, g, b] or \"#RRGGBB\", found " + jsonExcerpt(*json));
    }
    // Unlike the hex form, components given as numbers are not limited to 0..1.
    return {(*this)[0].number(), (*this)[1].number(), (*this)[2].number()};
}

// The fallback serves only an absent key; a value of the wrong kind still fails. The other
// overloads with a fallback work the same way.
double JsonNode::number(std::string_view key, double fallback) const {
    const auto node = find(key);
    return node ? node->number() : fallback;
}

// The range applies to a value from the file; the fallback is returned unchecked.
std::int64_t JsonNode::integer(std::string_view key, std::int64_t min, std::int64_t max,
                               std::int64_t fallback) const {
    const auto node = find(key);
    return node ? node->integer(min, max) : fallback;
}

bool JsonNode::boolean(std::string_view key, bool fallback) const {
    const auto node = find(key);
    return node ? node->boolean() : fallback;
}

std::string JsonNode::string(std::string_view key, const std::string& fallback) const {
    const auto node = find(key);
    return node ? node->string() : fallback;
}

ModelerAPI::Vertex JsonNode::vec3(std::string_view key, ModelerAPI::Vertex fallback) const {
    const auto node = find(key);
    return node ? node->vec3() : fallback;
}

ModelerAPI::Color JsonNode::color(std::string_view key, ModelerAPI::Color fallback) const {
    const auto node = find(key);
    return node ? node->color() : fallback;
}

// The result is in radians whichever key is used, and the fallback must be in radians too. For key
// "tilt", "tiltDeg": 90 gives about 1.5708. A caller that lists its keys in expectObject has to
// name both spellings.
double JsonNode::angle(std::string_view key, double fallback) const {
    const std::string degKey = std::string(key) + "Deg";
    const auto radians = find(key);
    const auto degrees = find(degKey);
    if (radians && degrees) {
        fail("give either \"" + std::string(key) + "\" (radians) or \"" + degKey + "\" (degrees), not both");
    }
    if (radians) {
        return radians->number();
    }
    if (degrees) {
        return degrees->number() * 3.141592653589793 / 180.0;
    }
    return fallback;
}

} // namespace sim::detail
