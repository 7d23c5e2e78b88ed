#pragma once
// Conversions between UTF-16 and a named character set through iconv, behind the narrow-text
// conversions of the POSIX platform services. Exposed so the code-set path can be exercised with any
// character set, whatever locale the process runs in.

#include <string>
#include <string_view>

namespace platform::posix {

// The current locale's character set, as nl_langinfo(CODESET) names it.
std::string currentCodeset();
// True for the character sets treated as UTF-8: UTF-8 itself and the C locale's ASCII, which every
// program that never calls setlocale runs in.
bool isUtf8Codeset(std::string_view codeset);

// Characters the character set cannot hold (and lone surrogates) become '?'. An unknown character
// set converts as UTF-8.
std::string utf16ToCodeset(std::u16string_view text, const std::string& codeset);
// Byte sequences invalid in the character set become U+FFFD. An unknown character set converts as
// UTF-8.
std::u16string codesetToUtf16(std::string_view text, const std::string& codeset);

} // namespace platform::posix
