// File-name case folding on POSIX: the simple upper case of each UTF-16 unit from the C.UTF-8 locale's
// Unicode tables, so names compare as on the Windows file systems the add-on's files end up on.

#include "util/platform.hpp"

#include <clocale>
#include <cwctype>
#include <locale.h>
#include <wctype.h>

namespace platform {
namespace {

constexpr bool isSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDFFF;
}

// Kept for the life of the process: a locale object, not the process's or the thread's locale, so
// nothing the host set is changed.
locale_t unicodeLocale() {
    static const locale_t locale = [] {
        for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
            if (const locale_t found = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(nullptr))) {
                return found;
            }
        }
        return static_cast<locale_t>(nullptr);
    }();
    return locale;
}

char16_t upperCase(char16_t unit, locale_t locale) {
    if (unit < 0x80 || locale == nullptr) {
        return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - u'a' + u'A') : unit;
    }
    const wint_t upper = towupper_l(static_cast<wint_t>(unit), locale);
    // Every simple upper case of a BMP letter is in the BMP; anything else is left as it is.
    return upper <= 0xFFFF && !isSurrogate(static_cast<char16_t>(upper)) ? static_cast<char16_t>(upper)
                                                                         : unit;
}

} // namespace

std::u16string foldFileNameCase(std::u16string_view name) {
    const locale_t locale = unicodeLocale();
    std::u16string folded(name);
    for (char16_t& unit : folded) {
        if (!isSurrogate(unit)) {
            unit = upperCase(unit, locale);
        }
    }
    return folded;
}

} // namespace platform
