// The parts of the platform services that are the same on every system: the GUID's text form and
// the test for addresses that may be handed to the browser.

#include "util/platform.hpp"
#include "util/platform_unicode.hpp"

#include <cstdio>

namespace platform {
namespace {

bool equalsIgnoringAsciiCase(std::string_view text, std::string_view lowerCase) {
    if (text.size() != lowerCase.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != lowerCase[i]) {
            return false;
        }
    }
    return true;
}

// Every character must be printable: no C0 or C1 controls, no DEL, no space, and the text must be
// well-formed UTF-8 (a broken sequence could hide a control character from another decoder).
bool hasOnlyPrintableCharacters(std::string_view url) {
    for (std::size_t pos = 0; pos < url.size();) {
        const unicode::Decoded decoded = unicode::decodeUtf8(url, pos);
        const char32_t c = decoded.codePoint;
        if (!decoded.valid || c <= 0x20 || (c >= 0x7F && c <= 0x9F)) {
            return false;
        }
        pos += decoded.length;
    }
    return true;
}

// The host part of "[user@]host[:port]"; an IPv6 literal keeps its brackets.
std::string_view hostOf(std::string_view authority) {
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
        authority.remove_prefix(at + 1);
    }
    if (!authority.empty() && authority.front() == '[') {
        const auto close = authority.find(']');
        return close == std::string_view::npos || close == 1 ? std::string_view{}
                                                             : authority.substr(0, close + 1);
    }
    return authority.substr(0, authority.find(':'));
}

} // namespace

std::string guidToString(const Guid& guid) {
    char text[37];
    std::snprintf(text, sizeof text, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                  static_cast<unsigned>(guid.data1), static_cast<unsigned>(guid.data2),
                  static_cast<unsigned>(guid.data3), guid.data4[0], guid.data4[1], guid.data4[2],
                  guid.data4[3], guid.data4[4], guid.data4[5], guid.data4[6], guid.data4[7]);
    return text;
}

bool isWebAddress(std::string_view url) {
    const auto schemeEnd = url.find("://");
    if (schemeEnd == std::string_view::npos) {
        return false;
    }
    const std::string_view scheme = url.substr(0, schemeEnd);
    if (!equalsIgnoringAsciiCase(scheme, "http") && !equalsIgnoringAsciiCase(scheme, "https")) {
        return false;
    }
    if (!hasOnlyPrintableCharacters(url)) {
        return false;
    }
    const std::string_view rest = url.substr(schemeEnd + 3);
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    return !hostOf(authority).empty();
}

} // namespace platform
