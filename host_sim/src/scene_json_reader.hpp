#pragma once
// Reading the simulated host's JSON scene format: a view of one JSON value that knows its place in the
// file, so every complaint names the file and the JSON pointer of the offending value.

#include "scene_internal.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace sim::detail {

// parseJsonDocument, with `watch` seeing every parse event as nlohmann's parser callback does: it may read
// a finished value and return false to leave it out of the document (a reader that converts values as
// they end). Its std::runtime_error passes through; a nlohmann exception from it would be reported as
// invalid JSON, which is why the readers check a value's type before they take it.
nlohmann::json parseJsonDocument(std::string_view text, const std::string& fileName, bool comments,
                                 const nlohmann::json::parser_callback_t& watch);

class JsonNode {
public:
    JsonNode(const nlohmann::json& value, std::string pointer, const std::string& file)
        : json(&value), pointer(std::move(pointer)), file(&file) {}

    [[noreturn]] void fail(const std::string& message) const;

    const nlohmann::json& value() const { return *json; }
    const std::string& path() const { return pointer; }
    const std::string& fileName() const { return *file; }

    // Members of an object. Keys outside `allowed` are refused, so that a misspelt key is an error
    // and not a silently ignored setting.
    void expectObject(std::initializer_list<std::string_view> allowed) const;
    bool has(std::string_view key) const;
    JsonNode at(std::string_view key) const; // the member must exist
    std::optional<JsonNode> find(std::string_view key) const;

    // Elements of an array.
    std::size_t arraySize() const; // the value must be an array
    JsonNode operator[](std::size_t index) const;

    bool isNull() const { return json->is_null(); }
    bool isString() const { return json->is_string(); }
    bool isNumber() const { return json->is_number(); }

    double number() const;
    std::int64_t integer(std::int64_t min, std::int64_t max) const;
    bool boolean() const;
    std::string string() const;
    ModelerAPI::Vertex vec3() const;            // [x, y, z]
    ModelerAPI::TextureCoordinate vec2() const; // [u, v]
    ModelerAPI::Color color() const;            // [r, g, b] or "#RRGGBB"

    // Optional members with a default.
    double number(std::string_view key, double fallback) const;
    std::int64_t integer(std::string_view key, std::int64_t min, std::int64_t max,
                         std::int64_t fallback) const;
    bool boolean(std::string_view key, bool fallback) const;
    std::string string(std::string_view key, const std::string& fallback) const;
    ModelerAPI::Vertex vec3(std::string_view key, ModelerAPI::Vertex fallback) const;
    ModelerAPI::Color color(std::string_view key, ModelerAPI::Color fallback) const;
    // An angle given either as `key` in radians or as `key` + "Deg" in degrees (not both).
    double angle(std::string_view key, double fallback) const;

private:
    const nlohmann::json* json;
    std::string pointer;
    const std::string* file;
};

// What the element reader needs from the rest of the file.
struct MaterialCatalogue {
    std::size_t count = 0;
    std::multimap<std::string, std::int32_t> positionsByName; // 1-based positions
};

// The elements of a list read one at a time, in the list's order; a GUID used twice is refused.
struct ElementList {
    ElementList(const MaterialCatalogue& materials, std::string guidSeed)
        : materials(&materials), guidSeed(std::move(guidSeed)) {}
    // Reads the list's next element (`node` is at the list's next position).
    void read(const JsonNode& node);

    const MaterialCatalogue* materials;
    std::string guidSeed;
    std::vector<ModelerAPI::Data::Element> elements;
    std::set<GS::Guid> guids;
};

std::vector<ModelerAPI::Data::Material> readMaterials(const std::optional<JsonNode>& list,
                                                      const std::filesystem::path& sceneFolder);
// `guidSeed` names the scene file; elements without a "guid" get one derived from it and their position.
std::vector<ModelerAPI::Data::Element> readElements(const std::optional<JsonNode>& list,
                                                    const MaterialCatalogue& materials,
                                                    const std::string& guidSeed);
ModelerAPI::Data::Light readLight(const JsonNode& node);

} // namespace sim::detail
