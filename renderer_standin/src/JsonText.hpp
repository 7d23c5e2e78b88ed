#pragma once
// A JSON document written straight into text, for documents too large to build as a tree first (the
// mesh file's, with an accessor per attribute of every primitive).

#include <array>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace standin {

// Texts of printable ASCII other than the quote and the backslash: a JSON writer escapes nothing in them,
// so they are written as they are.
inline bool isPlainJsonText(std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x80 || c == '"' || c == '\\') {
            return false;
        }
    }
    return true;
}

class JsonText {
public:
    // Text written as it is: brackets, separators and names the caller knows need no escaping.
    JsonText& raw(std::string_view text) {
        out_ += text;
        return *this;
    }
    JsonText& key(std::string_view name) {
        out_ += '"';
        out_ += name;
        out_ += "\":";
        return *this;
    }
    // Numbers round-trip: a float is written as the double it converts to exactly. Finite values only
    // (JSON has no others): the renderer takes no other into its scene.
    JsonText& number(double value) {
        std::array<char, 32> digits{};
        const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
        out_.append(digits.data(), end);
        return *this;
    }
    JsonText& integer(std::uint64_t value) {
        std::array<char, 24> digits{};
        const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
        out_.append(digits.data(), end);
        return *this;
    }
    // Escaped as JSON text; bytes that are not UTF-8 become U+FFFD rather than an unreadable file.
    JsonText& string(const std::string& text) {
        if (isPlainJsonText(text)) { // names, most often: a JSON value of their own for each cost more
            out_ += '"';
            out_ += text;
            out_ += '"';
        } else {
            out_ += nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        }
        return *this;
    }
    template <class Range> JsonText& numbers(const Range& values) {
        return list(values, [this](auto value) { number(static_cast<double>(value)); });
    }
    template <class Range> JsonText& integers(const Range& values) {
        return list(values, [this](auto value) { integer(static_cast<std::uint64_t>(value)); });
    }

    std::string& text() { return out_; }

private:
    template <class Range, class Write> JsonText& list(const Range& values, Write&& write) {
        out_ += '[';
        bool first = true;
        for (const auto value : values) {
            if (!first) {
                out_ += ',';
            }
            first = false;
            write(value);
        }
        out_ += ']';
        return *this;
    }

    std::string out_;
};

} // namespace standin
