// Lights of the JSON scene format, with their extra parameters.

#include "scene_json_reader.hpp"

#include <stdexcept>
#include <string>

namespace sim::detail {

namespace {

namespace Data = ModelerAPI::Data;

// The JSON kind picks the form: null gives a default parameter, a number or string sets both type
// and value, and anything else must be the spelled-out object, so true or a list fails in
// expectObject.
Data::Parameter readParameter(const JsonNode& node) {
    Data::Parameter parameter;
    if (node.isNull()) {
        return parameter;
    }
    if (node.isNumber()) {
        parameter.type = Data::Parameter::Type::Real;
        parameter.realValue = node.number();
        return parameter;
    }
    if (node.isString()) {
        parameter.type = Data::Parameter::Type::String;
        parameter.stringValue = GS::UniString(node.string());
        return parameter;
    }
    // Spelled out: {"type": "real" | "string" | "undefined" | code, "value": ...}; the value may be of
    // another kind than the type says, as a host parameter's stored value can be.
    node.expectObject({"type", "value"});
    const JsonNode type = node.at("type");
    if (type.isNumber()) {
        // A code is cast without a check against the named types, so a value outside them is kept.
        parameter.type = static_cast<Data::Parameter::Type>(type.integer(INT32_MIN, INT32_MAX));
    } else {
        const std::string name = type.string();
        if (name == "real") {
            parameter.type = Data::Parameter::Type::Real;
        } else if (name == "string") {
            parameter.type = Data::Parameter::Type::String;
        } else if (name == "undefined") {
            parameter.type = Data::Parameter::Type::Undefined;
        } else {
            type.fail("unknown parameter type \"" + name + "\" (real, string, undefined or a code)");
        }
    }
    // The JSON kind of the value, not the type, decides which field is filled. {"type": "real",
    // "value": "3"} gives type Real with stringValue "3" and leaves realValue at its default. An
    // absent or null value fills neither.
    if (const auto value = node.find("value")) {
        if (value->isString()) {
            parameter.stringValue = GS::UniString(value->string());
        } else if (!value->isNull()) {
            parameter.realValue = value->number();
        }
    }
    return parameter;
}

// Accepts a dense list, where entry i becomes parameter i + 1, or an object naming just the
// indices that matter.
std::vector<Data::Parameter> readParameters(const JsonNode& node) {
    std::vector<Data::Parameter> parameters;
    if (node.value().is_array()) {
        for (std::size_t i = 0; i < node.arraySize(); ++i) {
            parameters.push_back(readParameter(node[i]));
        }
        return parameters;
    }
    if (!node.value().is_object()) {
        node.fail("expected a list of parameters or an object {\"<1-based index>\": value, ...}");
    }
    // Sparse form: positions not named stay undefined.
    for (const auto& item : node.value().items()) {
        const JsonNode entry = *node.find(item.key());
        std::size_t used = 0;
        long index = 0;
        try {
            index = std::stol(item.key(), &used);
        } catch (const std::exception&) {
            used = 0;
        }
        // The whole key must be a number, as with the polygon's texture coordinates. The upper
        // limit also bounds the resize below, which a single key can trigger.
        if (used != item.key().size() || index < 1 || index > 1000) {
            entry.fail("key \"" + item.key() + "\" is not a parameter index 1..1000");
        }
        // Grows but never shrinks, since keys come in text order: "10" is visited before "2". The
        // first makes ten entries, and the second must fill its slot without cutting the list to
        // two.
        if (parameters.size() < static_cast<std::size_t>(index)) {
            parameters.resize(static_cast<std::size_t>(index));
        }
        parameters[static_cast<std::size_t>(index - 1)] = readParameter(entry);
    }
    return parameters;
}

} // namespace

// Only "type" and "position" are required. The defaults are a light pointing down along -z, with
// +y as its up vector, in white.
Data::Light readLight(const JsonNode& node) {
    node.expectObject({"type", "position", "direction", "up", "color", "parameters"});
    Data::Light light;
    const JsonNode type = node.at("type");
    if (type.isNumber()) {
        // As with element types, a numeric code is stored without being compared with the named
        // ones.
        light.type = static_cast<std::int32_t>(type.integer(INT32_MIN, INT32_MAX));
    } else {
        const std::string name = type.string();
        if (name == "spot") {
            light.type = LightTypeSpot;
        } else if (name == "point") {
            light.type = LightTypePoint;
        } else if (name == "area") {
            light.type = LightTypeArea;
        } else {
            type.fail("unknown light type \"" + name + "\" (spot, point, area or a code)");
        }
    }
    light.position = node.at("position").vec3();
    // Direction and up are kept as written; they are neither scaled to unit length nor checked for
    // being perpendicular.
    light.direction = node.vec3("direction", {0, 0, -1});
    light.upVector = node.vec3("up", {0, 1, 0});
    light.color = node.color("color", {1, 1, 1});
    if (const auto parameters = node.find("parameters")) {
        light.extraParameters = readParameters(*parameters);
    }
    return light;
}

} // namespace sim::detail
