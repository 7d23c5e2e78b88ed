// Unloading while the name server never answers: the module, loaded by the host, asks for its
// services' addresses by name from a name server on loopback that reads every query and drops it. The
// host's unload (FreeData) still ends within the add-on's own bounds: the queued analytics get their
// flush time, each request its timeout, and no name lookup holds the host past them.
// The run takes place in a child process with namespaces of its own (silent_name_server.hpp); it is
// skipped, with the reason, where they cannot be made.

#include "shell_host_support.hpp"
#include "silent_name_server.hpp"
#include "support/TempFolder.hpp"
#include "support/files.hpp"
#include "update/UpdateCheck.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using silentdns::Clock;

// The analytics queue's flush time at unloading; the update request's timeout is within it.
constexpr std::chrono::milliseconds kFlushLimit{2000};
// What the host may wait beyond the bounds: the unload's other steps and a loaded machine.
constexpr std::chrono::milliseconds kMargin{1500};

// The child's part: loads the module, waits until its lookups are with the name server, quits. Its
// answer: "skip <why>", "error <why>" or "unload <milliseconds> <queries>".
std::string unloadWithSilentNameServer(const fs::path& folder) {
    if (std::string failure = silentdns::isolateNameResolution(folder); !failure.empty()) {
        return "skip " + failure;
    }
    silentdns::SilentNameServer nameServer;
    if (!nameServer.failure().empty()) {
        return "skip " + nameServer.failure();
    }
    const fs::path servicesFile = folder / "services.json";
    test_support::writeFile(servicesFile, R"({"updateService": "http://update.vexa-silent-dns.test",
        "googleAnalytics": "http://analytics.vexa-silent-dns.test",
        "sensorsAnalytics": "http://sensors.vexa-silent-dns.test"})");
    test_support::writeFile(folder / "standin.json",
                            R"({"logFolder": ")" + (folder / "logs").string() + R"("})");
    ::setenv("VEXAC_SERVICES", servicesFile.c_str(), 1);
    ::setenv("VEXA_STANDIN_CONFIG", (folder / "standin.json").c_str(), 1);
    try {
        sim::Host host(shelltest::savedProjectIn3DWindow());
        host.load(VEXA_ADDON_MODULE);
        // The update request and the first analytics post each ask for their address.
        const auto asked = Clock::now() + std::chrono::seconds(5);
        while (nameServer.queries() < 2 && Clock::now() < asked) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        const auto start = Clock::now();
        host.quit();
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
        return "unload " + std::to_string(took.count()) + " " + std::to_string(nameServer.queries());
    } catch (const std::exception& e) {
        return std::string("error ") + e.what();
    }
}

TEST(UnloadWithSilentNameServer, EndsWithinTheFlushTimeAndTheRequestTimeouts) {
    ASSERT_LE(update::kUpdateRequestTimeout, kFlushLimit);
    test_support::TempFolder folder("silent_dns");
    const std::string answer =
        silentdns::inChildProcess([&] { return unloadWithSilentNameServer(folder.path()); });
    std::istringstream words(answer);
    std::string kind;
    words >> kind;
    if (kind == "skip") {
        GTEST_SKIP() << "no namespace of the test's own with a silent name server (" << answer.substr(5)
                     << "); the test needs the rights to make mount and network namespaces (root)";
    }
    ASSERT_EQ(kind, "unload") << answer;
    long milliseconds = 0;
    int queries = 0;
    words >> milliseconds >> queries;
    // The lookups did go to the silent name server, so they were still waiting when the host quit.
    EXPECT_GE(queries, 2) << answer;
    EXPECT_LT(milliseconds, (kFlushLimit + kMargin).count()) << answer;
}

} // namespace
