/*
 * Converts strings between UTF-16 and UTF-8 and copies text into fixed-size buffers. Both decoders
 * turn the input into code points one at a time and pass each to an append helper that writes the
 * other encoding. Malformed input never stops a conversion: it yields U+FFFD and decoding goes on
 * with the next unit or byte. The functions share no state.
 */
#include "text.hpp"

#include <algorithm>
#include <cstring>

namespace standin {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Expects a code point of at most 0x10FFFF that is no surrogate; the callers ensure this. U+20AC
// takes the three-byte branch and gives E2 82 AC.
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

void appendUtf16(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        // The remaining 20 bits are split ten and ten: U+1F600 leaves 0xF600, which gives D83D and
        // DE00.
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

bool isHighSurrogate(char32_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool isLowSurrogate(char32_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

} // namespace

std::string toUtf8(std::u16string_view text) {
    std::string out;
    // Names are ASCII most often: each unit is then its own byte.
    if (std::all_of(text.begin(), text.end(), [](char16_t unit) { return unit < 0x80; })) {
        out.resize(text.size());
        std::transform(text.begin(), text.end(), out.begin(),
                       [](char16_t unit) { return static_cast<char>(unit); });
        return out;
    }
    // A lower bound only: a unit can need up to three bytes, so the string may still grow.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t unit = text[i];
        // The bounds test comes before the look at the next unit, so a high surrogate at the end
        // falls through to the replacement.
        if (isHighSurrogate(unit) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
            appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
            appendUtf8(out, kReplacement);
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

std::string toUtf8(const char16_t* text) {
    return text == nullptr ? std::string{} : toUtf8(std::u16string_view{text});
}

std::u16string toUtf16(std::string_view text) {
    std::u16string out;
    // Enough for any input: one to three bytes give one unit, four bytes give two, and a malformed
    // byte gives one.
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // Stays 0 for a byte that cannot start a sequence, such as a stray continuation byte.
        std::size_t length = 0;
        char32_t cp = 0;
        if (lead < 0x80) {
            length = 1;
            cp = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            cp = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            cp = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            cp = lead & 0x07;
        }
        // Tested before the loop reads ahead, so a sequence cut off by the end of the text is
        // never read past it.
        bool valid = length != 0 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            cp = (cp << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are malformed as well.
        constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
        // C0 80 decodes to 0, below the two-byte minimum 0x80, so each of its bytes becomes a
        // U+FFFD.
        valid = valid && cp >= kMinimum[length] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        if (valid) {
            appendUtf16(out, cp);
            i += length;
        } else {
            out.push_back(static_cast<char16_t>(kReplacement));
            // Only one byte is skipped, so E2 41 gives U+FFFD and then "A" instead of losing the
            // letter.
            ++i;
        }
    }
    return out;
}

std::string narrowArgument(const char* text) {
    return text == nullptr ? std::string{} : std::string{text};
}

void copyToBuffer(std::u16string_view text, char16_t* buffer, std::int32_t capacity) {
    if (buffer == nullptr || capacity <= 0) {
        return;
    }
    // The capacity is at least 1 here, so the subtraction cannot wrap. Five units into a capacity
    // of 4 copy three and put the NUL at index 3.
    const auto count = std::min(text.size(), static_cast<std::size_t>(capacity - 1));
    std::copy_n(text.data(), count, buffer);
    buffer[count] = u'\0';
}

void copyToBuffer(std::string_view text, char* buffer, std::int32_t capacity) {
    if (buffer == nullptr || capacity <= 0) {
        return;
    }
    const auto count = std::min(text.size(), static_cast<std::size_t>(capacity - 1));
    std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
}

} // namespace standin
