/*
 * Turns typed property values into text or JSON by visiting the variant and choosing a branch for
 * its type at compile time. Lists reach their text form through the same JSON writer that callers
 * can use directly.
 */
#include "common_utils/property_text.hpp"

#include <charconv>
#include <system_error>
#include <type_traits>

namespace analytics {

namespace {

std::string fixedSixDecimals(float value) {
    char buffer[64];
    // 64 bytes are enough: the largest float has 39 digits before the point, and sign, point and
    // six decimals bring it to 47. to_chars ignores the locale, so the separator is always a
    // point.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                                            std::chars_format::fixed, 6);
    if (error != std::errc{}) {
        return "0.000000";
    }
    return std::string(buffer, end);
}

} // namespace

std::string propertyText(const PropertyValue& value) {
    return std::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::string>) {
                return v;
            } else if constexpr (std::is_same_v<T, bool>) {
                return v ? "1" : "0";
            } else if constexpr (std::is_same_v<T, std::int32_t>) {
                return std::to_string(v);
            } else if constexpr (std::is_same_v<T, float>) {
                return fixedSixDecimals(v);
            } else {
                // Only the list of texts is left for this branch; a new alternative in
                // PropertyValue would land here too.
                return compactJson(nlohmann::json(v));
            }
        },
        value);
}

TextProperties toTextProperties(const Properties& properties) {
    TextProperties result;
    for (const auto& [key, value] : properties) {
        result.emplace(key, propertyText(value));
    }
    return result;
}

nlohmann::json propertyJson(const PropertyValue& value) {
    return std::visit(
        [](const auto& v) -> nlohmann::json {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, float>) {
                // Widening is exact, so 0.1f is written as about 0.100000001490116, not 0.1.
                return static_cast<double>(v);
            } else {
                return nlohmann::json(v);
            }
        },
        value);
}

std::string compactJson(const nlohmann::json& document) {
    return document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace analytics
