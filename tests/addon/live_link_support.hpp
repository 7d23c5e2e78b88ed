#pragma once
// The add-on linked into the test process, inside the simulated host, against the renderer stand-in:
// a saved project in the 3D window with a generated model, the user's folders in a temporary folder,
// and the stand-in's journal read back.

#include "live_fixtures.hpp"
#include "mesh_journal.hpp"
#include "shell_host_support.hpp"
#include "shell_test_support.hpp"
#include "support/TempFolder.hpp"
#include "support/files.hpp"

#include "common_utils/analytics.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace live_test {

// Records every analytics event the commands report, in order. The start-up report "P_ac_launch"
// (sent by Initialize when the host loads the add-on) is no command's and is left out.
class RecordingChannel : public analytics::Channel {
public:
    void trackGa(const std::string& name, const std::optional<analytics::TextProperties>&, bool) override {
        if (name == "P_ac_launch") {
            return;
        }
        std::lock_guard lock(eventsMutex);
        events.push_back("ga:" + name);
    }
    void track(const std::string& name, const analytics::Properties&, bool) override {
        std::lock_guard lock(eventsMutex);
        events.push_back(name);
    }
    std::vector<std::string> names() {
        std::lock_guard lock(eventsMutex);
        return events;
    }

private:
    std::mutex eventsMutex;
    std::vector<std::string> events;
};

// The calls from the n-th VexaProcessedSyncConnect (1-based) up to the next one.
inline std::vector<nlohmann::json> pass(const std::vector<nlohmann::json>& records, std::size_t number) {
    std::vector<nlohmann::json> calls;
    std::size_t seen = 0;
    for (const nlohmann::json& record : records) {
        if (record["call"] == "VexaProcessedSyncConnect") {
            ++seen;
        }
        if (seen == number && record["call"] != "ConfigError") {
            calls.push_back(record);
        }
        if (seen > number) {
            break;
        }
    }
    return calls;
}

inline std::size_t passCount(const std::vector<nlohmann::json>& records) {
    return mesh_test::callsNamed(records, "VexaProcessedSyncConnect").size();
}

// Each thread builds one node at a time: between a thread's begin and its end only triangle lists come
// from that thread, and every node it begins it ends.
inline void expectNodesWholePerThread(const std::vector<nlohmann::json>& records) {
    std::map<int, bool> open; // per calling thread
    for (const nlohmann::json& record : records) {
        const std::string call = record["call"];
        bool& threadOpen = open[record["thread"].get<int>()];
        if (call == "MaxBeginNode" || call == "VexaBeginNode") {
            EXPECT_FALSE(threadOpen) << "a node began while the thread had one open: " << record.dump();
            threadOpen = true;
        } else if (call == "VexaEndNode") {
            EXPECT_TRUE(threadOpen) << record.dump();
            threadOpen = false;
        } else if (threadOpen) {
            EXPECT_EQ(call, "MaxAddTriangles") << "inside a node: " << record.dump();
        }
    }
    for (const auto& [thread, threadOpen] : open) {
        EXPECT_FALSE(threadOpen) << "thread " << thread << " left a node open";
    }
}

inline std::string guidText(std::uint32_t number) {
    return live_test::numberedGuid(number).ToUniString().ToUtf8();
}

class LiveLinkTest : public ::testing::Test {
protected:
    LiveLinkTest()
        : home("live"), roaming("XDG_CONFIG_HOME", home.path().string()),
          standinConfig("VEXA_STANDIN_CONFIG", (home.path() / "standin.json").string()) {}

    void SetUp() override {
        configure(nlohmann::json::object());
        mesh_test::resetRendererStandin();
        analytics::setChannel(channel);
    }
    void TearDown() override {
        if (host) {
            host.reset(); // quits: FreeData, unloading
        }
        analytics::setChannel(nullptr);
    }

    // The stand-in's answers (docs/renderer.md); takes effect at its next call.
    void configure(const nlohmann::json& config) {
        test_support::writeFile(home.path() / "standin.json", config.dump());
        vexa_standin::reloadConfig();
    }

    void startHost(ModelerAPI::Data::Model model, sim::HostOptions options = {}) {
        sim::Scene scene = shelltest::savedProjectIn3DWindow();
        scene.model = std::move(model);
        host = std::make_unique<sim::Host>(std::move(scene), std::move(options));
        host->attach(shelltest::linkedAddOn());
        host->openProject();
    }

public:
    // The stand-in's journal and sessions; public for the cases tests keep in tables.
    static std::vector<nlohmann::json> journal() {
        std::vector<nlohmann::json> records;
        for (const nlohmann::json& record : nlohmann::json::parse(vexa_standin::journalJson())) {
            records.push_back(record);
        }
        return records;
    }
    static std::size_t countCalls(const std::vector<nlohmann::json>& records, const std::string& call) {
        return mesh_test::callsNamed(records, call).size();
    }
    // The sessions the stand-in created since the last reset, in order (handles are never reused).
    static std::vector<std::uint64_t> createdSessions() {
        std::vector<std::uint64_t> sessions;
        for (const nlohmann::json& record : mesh_test::callsNamed(journal(), "CreateSession")) {
            sessions.push_back(record["result"].get<std::uint64_t>());
        }
        return sessions;
    }
    // The state of the n-th session created since the last reset (1-based).
    static nlohmann::json createdSession(std::size_t number) {
        const std::vector<std::uint64_t> sessions = createdSessions();
        return number <= sessions.size() ? sessionState(sessions[number - 1]) : nlohmann::json();
    }
    static nlohmann::json sessionState(std::uint64_t session) {
        return nlohmann::json::parse(vexa_standin::sessionJson(session));
    }

protected:
    test_support::TempFolder home;
    shelltest::ScopedEnv roaming;
    shelltest::ScopedEnv standinConfig;
    std::shared_ptr<RecordingChannel> channel = std::make_shared<RecordingChannel>();
    std::unique_ptr<sim::Host> host;
};

} // namespace live_test
