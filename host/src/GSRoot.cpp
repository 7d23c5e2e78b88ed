/*
 * Converts text between UTF-8 and the UTF-16 units that UniString stores, and GUIDs between text
 * and 16 bytes. Malformed text never makes a conversion fail: each bad piece becomes U+FFFD and
 * decoding goes on after it. A malformed GUID is dropped whole instead, without an error. Guid
 * builds its UniString form by way of its UTF-8 text, so both outputs share one format.
 */
#include "GSRoot.hpp"

#include <cstring>

void BNCopyMemory(void* to, const void* from, std::size_t size) {
    if (size == 0 || to == nullptr || from == nullptr) {
        return;
    }
    // memmove rather than memcpy, so the two ranges may overlap.
    std::memmove(to, from, size);
}

namespace GS {

namespace {

constexpr char32_t ReplacementChar = 0xFFFD;

bool isContinuation(unsigned char c) {
    return (c & 0xC0u) == 0x80u;
}

// Decodes one code point at `pos`, advancing it. Invalid input yields U+FFFD and advances past the
// longest prefix that could have started a valid sequence (so a truncated sequence costs one U+FFFD).
char32_t decodeUtf8(std::string_view text, std::size_t& pos) {
    const auto lead = static_cast<unsigned char>(text[pos++]);
    if (lead < 0x80u) {
        return lead;
    }
    std::size_t extra = 0;
    char32_t cp = 0;
    unsigned char lo = 0x80, hi = 0xBF; // allowed range of the first continuation byte
    // Leads outside these three ranges end in the last branch: stray continuation bytes, C0 and
    // C1, which could only start overlong forms, and F5 upwards, which would exceed U+10FFFF.
    if (lead >= 0xC2u && lead <= 0xDFu) {
        extra = 1;
        cp = lead & 0x1Fu;
    } else if (lead >= 0xE0u && lead <= 0xEFu) {
        extra = 2;
        cp = lead & 0x0Fu;
        if (lead == 0xE0u) {
            lo = 0xA0; // no overlong forms
        } else if (lead == 0xEDu) {
            hi = 0x9F; // no surrogates
        }
    } else if (lead >= 0xF0u && lead <= 0xF4u) {
        extra = 3;
        cp = lead & 0x07u;
        if (lead == 0xF0u) {
            lo = 0x90;
        } else if (lead == 0xF4u) {
            hi = 0x8F; // nothing above U+10FFFF
        }
    } else {
        return ReplacementChar;
    }
    // Each continuation byte adds six bits. For E2 82 AC, cp starts as 2, becomes 0x82 and ends as
    // 0x20AC. Only the first of them has the narrowed range lo to hi.
    for (std::size_t i = 0; i < extra; ++i) {
        if (pos >= text.size()) {
            return ReplacementChar;
        }
        const auto c = static_cast<unsigned char>(text[pos]);
        const bool ok = i == 0 ? (c >= lo && c <= hi) : isContinuation(c);
        if (!ok) {
            // `pos` still points at the offending byte, so the next call decodes it as a lead: E2
            // 41 gives U+FFFD and then "A", not one lost letter.
            return ReplacementChar;
        }
        cp = (cp << 6) | (c & 0x3Fu);
        ++pos;
    }
    return cp;
}

// Expects a valid code point that is not a surrogate; nothing is checked here. ToUtf8 replaces
// unpaired surrogates before calling.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

bool isHighSurrogate(char16_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool isLowSurrogate(char16_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

// Answers -1 for a character that is no hex digit, which the GUID parser takes as a reason to give
// up.
int hexValue(char c) {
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

UniString::UniString(const char* utf8)
    : UniString(utf8 == nullptr ? std::string_view{} : std::string_view{utf8}) {}

UniString::UniString(std::string_view utf8) {
    // Enough for any input: a decoded piece never yields more units than it used bytes, even four
    // bytes becoming just two units.
    units.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const char32_t cp = decodeUtf8(utf8, pos);
        if (cp >= 0x10000) {
            // Splits the 20 bits above 0x10000 into two halves of ten. For U+1F600, v is 0xF600,
            // which gives D83D and DE00.
            const char32_t v = cp - 0x10000;
            units.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(cp));
        }
    }
}

UniString::UniString(const char16_t* text) {
    if (text != nullptr) {
        units = text;
    }
}

std::string UniString::ToUtf8() const {
    std::string out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t u = units[i];
        // The bounds test comes before the look at the next unit, so a high surrogate at the very
        // end counts as unpaired. A complete pair uses two units, hence the extra ++i below.
        if (isHighSurrogate(u) && i + 1 < units.size() && isLowSurrogate(units[i + 1])) {
            const char32_t cp = 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(units[i + 1]) - 0xDC00);
            appendUtf8(out, cp);
            ++i;
        } else if (isHighSurrogate(u) || isLowSurrogate(u)) {
            appendUtf8(out, ReplacementChar); // an unpaired surrogate has no UTF-8 form
        } else {
            appendUtf8(out, u);
        }
    }
    return out;
}

UniString& UniString::Append(const UniString& other) {
    units += other.units;
    return *this;
}

// Accepts 36 characters in the 8-4-4-4-12 layout, or 38 with braces, in either letter case. On any
// mismatch it returns early and `data` keeps its initial value, so a caller cannot tell from the
// constructor that parsing failed.
Guid::Guid(std::string_view text) {
    if (text.size() == 38 && text.front() == '{' && text.back() == '}') {
        text = text.substr(1, 36);
    }
    if (text.size() != 36) {
        return;
    }
    // Parsing goes into a local array so that a bad character late in the text leaves no
    // half-filled GUID.
    std::array<std::uint8_t, 16> parsed{};
    std::size_t byte = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-') {
                return;
            }
            ++i;
            continue;
        }
        // Every group has an even number of digits, so a pair never straddles a hyphen. "A7"
        // becomes 10 * 16 + 7 = 167.
        const int hi = hexValue(text[i]);
        const int lo = i + 1 < text.size() ? hexValue(text[i + 1]) : -1;
        if (hi < 0 || lo < 0 || byte >= parsed.size()) {
            return;
        }
        parsed[byte++] = static_cast<std::uint8_t>(hi * 16 + lo);
        i += 2;
    }
    if (byte == parsed.size()) {
        data = parsed;
    }
}

std::string Guid::ConvertToString() const {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(36);
    for (std::size_t i = 0; i < data.size(); ++i) {
        // Hyphens before bytes 4, 6, 8 and 10 land at text positions 8, 13, 18 and 23, where the
        // parser expects them. The result is upper case without braces.
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            out.push_back('-');
        }
        out.push_back(digits[data[i] >> 4]);
        out.push_back(digits[data[i] & 0x0F]);
    }
    return out;
}

UniString Guid::ToUniString() const {
    return UniString(ConvertToString());
}

bool Guid::IsNull() const {
    for (std::uint8_t b : data) {
        if (b != 0) {
            return false;
        }
    }
    return true;
}

// Out of line so that the type information of these classes lives once, in this library.
GSException::~GSException() = default;
EventObserver::~EventObserver() = default;

} // namespace GS
