#pragma once
// The renderer stand-in's call journal, read back as JSON records.

#include "renderer_standin/include/VexaStandin.hpp"

#include <nlohmann/json.hpp>

#include <dlfcn.h>

#include <string>
#include <vector>

namespace mesh_test {

// Loads the stand-in from the build's own folder before anyone asks for it by its bare name: the
// add-on's loader and the inspection functions then find it loaded, also in sanitizer builds, whose
// interposed dlopen does not search the test program's run path.
inline void loadRendererStandin() {
    static void* const handle = dlopen(VEXA_BIN_DIR "/libvexaplugin.so", RTLD_NOW | RTLD_GLOBAL);
    (void)handle;
}

// Forgets everything the stand-in has received so far.
inline void resetRendererStandin() {
    loadRendererStandin();
    vexa_standin::reset();
}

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
