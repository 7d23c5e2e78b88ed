#pragma once
// Hand-written UTF-8 / UTF-16 coding shared by the platform implementations: the POSIX text
// conversions and the web-address check. Ill-formed input is decoded one maximal subpart at a time,
// so each broken sequence becomes exactly one U+FFFD, as the Windows converters do.

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::unicode {

inline constexpr char32_t replacementCharacter = 0xFFFD;

struct Decoded {
    char32_t codePoint = replacementCharacter; // U+FFFD when the sequence is ill-formed
    std::size_t length = 1;                    // code units consumed, at least 1
    bool valid = false;
};

// Decodes the code point that starts at text[pos]; pos must be inside the text.
Decoded decodeUtf8(std::string_view text, std::size_t pos);
Decoded decodeUtf16(std::u16string_view text, std::size_t pos);

// Appends a Unicode scalar value; surrogate code points and values past U+10FFFF append U+FFFD.
void appendUtf8(std::string& out, char32_t codePoint);
void appendUtf16(std::u16string& out, char32_t codePoint);

constexpr bool isSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

} // namespace platform::unicode
