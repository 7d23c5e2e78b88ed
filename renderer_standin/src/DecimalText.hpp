#pragma once
// Numbers in the documents the add-on sends, read as they are written whatever locale the host process
// runs under: `std::stod` (strtod) follows the process's locale, under which "0.3" reads as 0 where the
// decimal separator is a comma.

#include <charconv>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string_view>
#include <system_error>

namespace standin {

struct LeadingNumber {
    double value = 0.0;
    std::size_t end = 0; // where the number ends in the text
};

// The number the text starts with, as strtod reads it in the "C" locale: blanks first are skipped, a
// sign may lead, decimal and hexadecimal ("0x") forms. Nothing when the text starts with no number, or
// with one that is not finite ("nan", "inf", out of range): a renderer takes no such value.
inline std::optional<LeadingNumber> leadingNumber(std::string_view text) {
    std::size_t at = text.find_first_not_of(" \t\n\v\f\r");
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    const bool negative = text[at] == '-';
    if (negative || text[at] == '+') {
        ++at;
    }
    const char* first = text.data() + at;
    const char* last = text.data() + text.size();
    if (first == last || *first == '-' || *first == '+') { // from_chars would take a second sign
        return std::nullopt;
    }
    double magnitude = 0.0;
    std::from_chars_result read{first, std::errc::invalid_argument};
    if (last - first > 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X') && first[2] != '-') {
        read = std::from_chars(first + 2, last, magnitude, std::chars_format::hex);
    }
    if (read.ec == std::errc::invalid_argument) { // "0x" without hexadecimal digits reads as the "0"
        read = std::from_chars(first, last, magnitude, std::chars_format::general);
    }
    if (read.ec != std::errc{} || !std::isfinite(magnitude)) {
        return std::nullopt;
    }
    return LeadingNumber{negative ? -magnitude : magnitude, static_cast<std::size_t>(read.ptr - text.data())};
}

} // namespace standin
