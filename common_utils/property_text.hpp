#pragma once
// Conversions of analytics property values: typed values to the texts of the Google Analytics channel
// and to JSON values of the Sensors channel. Independent of the process's locale.

#include "common_utils/analytics.hpp"

#include <nlohmann/json.hpp>

#include <string>

namespace analytics {

// Text unchanged; integer in decimal; float with six decimals ("1.500000"); boolean "1" / "0"; a list
// as a compact JSON array of strings ("[\"png\"]", "[]").
std::string propertyText(const PropertyValue& value);

// Every property as text (propertyText).
TextProperties toTextProperties(const Properties& properties);

// Text and list as strings, integer and float as numbers, boolean as boolean.
nlohmann::json propertyJson(const PropertyValue& value);

// Compact JSON with keys in ascending order; invalid UTF-8 is replaced by U+FFFD, never thrown on.
std::string compactJson(const nlohmann::json& document);

} // namespace analytics
