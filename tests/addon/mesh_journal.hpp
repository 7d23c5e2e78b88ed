#pragma once
// The renderer stand-in's call journal, read back as JSON records.

#include "renderer_standin/include/VexaStandin.hpp"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace mesh_test {

// The journal's records for `session` (every record that names no session is left out), in call order.
inline std::vector<nlohmann::json> journalOf(std::uint64_t session) {
    std::vector<nlohmann::json> records;
    for (const nlohmann::json& record : nlohmann::json::parse(vexa_standin::journalJson())) {
        if (record.contains("session") && record["session"] == session) {
            records.push_back(record);
        }
    }
    return records;
}

// The call names in order, e.g. {"VexaBeginNode", "MaxAddTriangles", "VexaEndNode"}.
inline std::vector<std::string> callNames(const std::vector<nlohmann::json>& records) {
    std::vector<std::string> names;
    for (const nlohmann::json& record : records) {
        names.push_back(record["call"].get<std::string>());
    }
    return names;
}

inline std::vector<nlohmann::json> callsNamed(const std::vector<nlohmann::json>& records,
                                              const std::string& call) {
    std::vector<nlohmann::json> result;
    for (const nlohmann::json& record : records) {
        if (record["call"] == call) {
            result.push_back(record);
        }
    }
    return result;
}

} // namespace mesh_test
