#pragma once
// Number and colour texts of the material document. All of them use "." as the decimal separator,
// whatever locale the host process runs in.

#include "ModelerAPI.hpp"

#include <string>

namespace MeshUtil {

// "#RRGGBB": each channel times 255.0, truncated toward zero, its lowest 8 bits in upper-case
// hexadecimal. So 1.0 gives FF, 0.5 gives 7F, 0.999 gives FE, 1.5 wraps to 7E and -0.1 to E7. A channel
// whose product is not a 32-bit integer (NaN, infinities, huge values) gives 00, as the processor's
// conversion of such a value does.
std::u16string formatColor(const ModelerAPI::Color& colour);

// The printf "%f" text of a value: six digits after the point (0.75 -> "0.750000", -0.0 -> "-0.000000").
std::string formatFixed6(double value);

// The printf "%.17g" text of a value: 17 significant digits, trailing zeros dropped, exponent form only
// for very small or large values (0.1 -> "0.10000000000000001", 0 -> "0", 1 -> "1").
std::string formatGeneral17(double value);

} // namespace MeshUtil
