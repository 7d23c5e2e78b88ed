#pragma once
// Text helpers of the stand-in: the client library speaks NUL-terminated UTF-16 (and narrow ASCII for a
// few calls); the stand-in keeps everything as UTF-8 internally.

#include <cstdint>
#include <string>
#include <string_view>

namespace standin {

// UTF-16 to UTF-8; unpaired surrogates become U+FFFD. A null pointer gives an empty text.
std::string toUtf8(std::u16string_view text);
std::string toUtf8(const char16_t* text);
// UTF-8 to UTF-16; malformed sequences become U+FFFD.
std::u16string toUtf16(std::string_view text);
// A narrow, NUL-terminated argument; a null pointer gives an empty text.
std::string narrowArgument(const char* text);

// Copies `text` into a caller's buffer of `capacity` units, truncated so that a NUL always fits.
// Nothing is written when the buffer is null or the capacity is not positive.
void copyToBuffer(std::u16string_view text, char16_t* buffer, std::int32_t capacity);
void copyToBuffer(std::string_view text, char* buffer, std::int32_t capacity);

} // namespace standin
