#pragma once
// Recording stand-ins for the add-on's web services on 127.0.0.1 (a free port): the update service
// with a scripted answer, the Google Analytics collection endpoint, the Sensors receiver and the help
// page. Every request is recorded, in order, also as one JSON line in a log file. A services file that
// points the add-on at them is written beside, and a recording web-address opener ("xdg-open" that
// appends its argument to a file) is placed in a folder meant for the front of PATH, so nothing starts a
// browser. On Windows the add-on opens addresses through the shell, which looks at no PATH: whoever runs
// the host makes the shell's hand-off append to the same file, openedLog() (under wine,
// scripts/run-windows-scenarios.sh with a recording xdg-open for wine's browser hand-off).

#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
struct Request;
} // namespace httplib

namespace sim {

// The update service's answer.
struct UpdateAnswer {
    int status = 200;
    std::string body = R"({"code":0,"data":{"canUpgrade":false}})";
    std::chrono::milliseconds delay{0}; // before answering; a stop ends the wait
};

class FakeServices {
public:
    // Starts the servers and writes "services.json", "requests.jsonl" and "bin/xdg-open" into `folder`
    // (created). Throws HostError when the server cannot start.
    FakeServices(const std::filesystem::path& folder, UpdateAnswer update);
    ~FakeServices();
    FakeServices(const FakeServices&) = delete;
    FakeServices& operator=(const FakeServices&) = delete;

    void setUpdateAnswer(UpdateAnswer update);

    std::string baseAddress() const; // "http://127.0.0.1:PORT"
    const std::filesystem::path& servicesFile() const { return servicesPath; }
    const std::filesystem::path& requestLog() const { return logPath; }
    const std::filesystem::path& openerFolder() const { return openerPath; }
    const std::filesystem::path& openedLog() const { return openedPath; }

    // Every request so far: {"method","target","path","headers":{...},"body"} (header names lower-case).
    std::vector<nlohmann::json> requests() const;
    // Waits (at most `limit`) until `matches` holds for a recorded request; returns it.
    std::optional<nlohmann::json> waitForRequest(const std::function<bool(const nlohmann::json&)>& matches,
                                                 std::chrono::milliseconds limit) const;
    // The web addresses the recording opener was asked to open, in order.
    std::vector<std::string> openedAddresses() const;

    // Stops the servers (a delayed answer ends at once).
    void stop();

private:
    void record(const httplib::Request& request);

    std::filesystem::path servicesPath, logPath, openerPath, openedPath;
    int port = 0;
    std::unique_ptr<httplib::Server> server;
    std::thread serverThread;
    mutable std::mutex stateMutex; // guards update, recorded, stopping
    mutable std::condition_variable stateChanged;
    UpdateAnswer update;
    std::vector<nlohmann::json> recorded;
    bool stopping = false;
};

} // namespace sim
