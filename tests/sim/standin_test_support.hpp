#pragma once
// The renderer stand-in reached from the simulated host's tests: the test process loads
// libvexaplugin.so by its bare name (it sits beside the test) and calls its entry points as the add-on
// would, on the host's main thread (the test's) or on threads of its own. Each test starts from a clean
// stand-in.

#include "host_test_support.hpp"

#include "VexaStandin.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace standin_test {

struct EntryPoints {
    std::uint64_t (*createSession)() = vexa_standin::function<std::uint64_t (*)()>("CreateSession");
    void (*destroySession)(std::uint64_t) = vexa_standin::function<void (*)(std::uint64_t)>("DestroySession");
    std::int32_t (*connect)(std::uint64_t) =
        vexa_standin::function<std::int32_t (*)(std::uint64_t)>("VexaProcessedSyncConnect");
    void (*addMaterial)(std::uint64_t, const char16_t*, const char16_t*) =
        vexa_standin::function<void (*)(std::uint64_t, const char16_t*, const char16_t*)>("AddMaterial");
    void (*beginNode)(std::uint64_t, const char16_t*, const float*, bool) =
        vexa_standin::function<void (*)(std::uint64_t, const char16_t*, const float*, bool)>("MaxBeginNode");
    void (*addTriangles)(std::uint64_t, const char16_t*, std::int32_t, const float*, const float*,
                         const float*, std::int32_t) =
        vexa_standin::function<void (*)(std::uint64_t, const char16_t*, std::int32_t, const float*,
                                        const float*, const float*, std::int32_t)>("MaxAddTriangles");
    void (*endNode)(std::uint64_t) = vexa_standin::function<void (*)(std::uint64_t)>("VexaEndNode");
    void (*deleteNode)(std::uint64_t, const char16_t*) =
        vexa_standin::function<void (*)(std::uint64_t, const char16_t*)>("MaxDeleteNode");
    void (*sendProcessed)(std::uint64_t) =
        vexa_standin::function<void (*)(std::uint64_t)>("VexaSendProcessed");
    void (*disconnect)(std::uint64_t) = vexa_standin::function<void (*)(std::uint64_t)>("DisConnect");
    void (*setSyncMode)(const std::int32_t*) =
        vexa_standin::function<void (*)(const std::int32_t*)>("SetSyncMode");
    bool (*setRenderPath)(const char16_t*) =
        vexa_standin::function<bool (*)(const char16_t*)>("SetVexaRenderPath");
    std::int32_t (*renderStatus)(std::int32_t*) =
        vexa_standin::function<std::int32_t (*)(std::int32_t*)>("GetVexaRenderStatus");
    void (*renderVersion)(char16_t*, std::int32_t) =
        vexa_standin::function<void (*)(char16_t*, std::int32_t)>("VexaGetRenderVersion");
};

inline const EntryPoints& standin() {
    static const EntryPoints entryPoints;
    return entryPoints;
}

inline std::u16string u16(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

// One node of two triangles on the calling thread.
inline void buildNode(std::uint64_t session, const std::string& guid, const char16_t* material = u"Brick") {
    static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const std::vector<float> positions(18, 1.0f);
    standin().beginNode(session, u16(guid).c_str(), identity, true);
    standin().addTriangles(session, material, 2, positions.data(), nullptr, nullptr, 0);
    standin().endNode(session);
}

// A fixture host beside a clean stand-in (no configuration file, no overrides, no journal).
class StandinHost : public host_test::FixtureHost {
protected:
    void SetUp() override {
        ::unsetenv("VEXA_STANDIN_CONFIG");
        vexa_standin::reset();
    }
    void TearDown() override {
        host.reset();
        vexa_standin::reset();
    }

    static nlohmann::json faults() { return nlohmann::json::parse(vexa_standin::faultsJson()); }
    static nlohmann::json passes() { return nlohmann::json::parse(vexa_standin::passesJson()); }
};

} // namespace standin_test
