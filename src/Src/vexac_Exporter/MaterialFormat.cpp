/*
 * Prints doubles and colours through std::to_chars and fmt, neither of which consults the locale
 * here.
 */
#include "vexac_Exporter/MaterialFormat.hpp"

#include <fmt/format.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace MeshUtil {

namespace {

// Traced: 1.5 gives 382.5, cut to 382 or 0x17E, masked to 7E.
std::uint32_t colourChannel(double value) {
    const double scaled = std::trunc(value * 255.0);
    // Casting an out-of-range double is undefined, so the range is tested first; the negated form
    // also catches NaN, which fails both comparisons.
    if (!(scaled >= static_cast<double>(std::numeric_limits<std::int32_t>::min()) &&
          scaled <= static_cast<double>(std::numeric_limits<std::int32_t>::max()))) {
        return 0; // the "integer indefinite" 0x80000000, whose low byte is 0
    }
    // Passing through the signed type keeps negatives defined: -25 becomes 0xFFFFFFE7, then E7.
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(scaled)) & 0xFFu;
}

std::string printDouble(double value, std::chars_format format, int precision) {
    // 17 significant digits of a double with a three-digit exponent fit easily; "%f" of 1e308 needs 316.
    std::array<char, 400> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, format, precision);
    // to_chars writes no terminator, so the end pointer sets the length.
    return std::string(buffer.data(), result.ptr);
}

} // namespace

std::u16string formatColor(const ModelerAPI::Color& colour) {
    const std::string text = fmt::format("#{:02X}{:02X}{:02X}", colourChannel(colour.red),
                                         colourChannel(colour.green), colourChannel(colour.blue));
    // The text is pure ASCII, so widening each char gives valid UTF-16.
    return std::u16string(text.begin(), text.end());
}

std::string formatFixed6(double value) {
    return printDouble(value, std::chars_format::fixed, 6);
}

std::string formatGeneral17(double value) {
    return printDouble(value, std::chars_format::general, 17);
}

} // namespace MeshUtil
