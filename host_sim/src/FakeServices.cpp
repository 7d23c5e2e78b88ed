#include "sim/FakeServices.hpp"

#include "sim/HostError.hpp"
#include "sim/os/Utf8Path.hpp"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <thread>

namespace sim {

namespace fs = std::filesystem;

namespace {

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) {
        throw HostError("cannot write " + os::utf8Of(path));
    }
}

// The cast to unsigned char is needed because tolower is undefined for negative values, which a
// plain char can hold.
std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

FakeServices::FakeServices(const fs::path& folder, UpdateAnswer answer) : update(std::move(answer)) {
    fs::create_directories(folder / "bin");
    servicesPath = folder / "services.json";
    logPath = folder / "requests.jsonl";
    openerPath = folder / "bin";
    openedPath = folder / "opened.txt";
    writeFile(logPath, "");

    server = std::make_unique<httplib::Server>();
    // Each handler records its request first (the body is read only once a handler is chosen).
    server->Post("/fusion-api/upgrade/pluginUpdateAvailable",
                 [this](const httplib::Request& req, httplib::Response& res) {
                     record(req);
                     std::unique_lock lock(stateMutex);
                     const UpdateAnswer answerNow = update;
                     stateChanged.wait_for(lock, answerNow.delay, [this] { return stopping; });
                     res.status = answerNow.status;
                     res.set_content(answerNow.body, "application/json");
                 });
    server->Post("/mp/collect", [this](const httplib::Request& req, httplib::Response& res) {
        record(req);
        res.status = 204;
    });
    server->Post("/sa", [this](const httplib::Request& req, httplib::Response& res) {
        record(req);
        res.set_content("{}", "application/json");
    });
    server->Get("/help", [this](const httplib::Request& req, httplib::Response& res) {
        record(req);
        res.set_content("<html><body>Vexa Sync help</body></html>", "text/html");
    });
    const auto unknown = [this](const httplib::Request& req, httplib::Response& res) {
        record(req);
        res.status = 404;
    };
    server->Post(".*", unknown);
    server->Get(".*", unknown);
    port = server->bind_to_any_port("127.0.0.1");
    if (port <= 0) {
        throw HostError("the fake services cannot listen on 127.0.0.1");
    }
    // The socket listens from here on: early requests wait in its backlog until the thread accepts them.
    serverThread = std::thread([this] { server->listen_after_bind(); });
    // The server only takes a stop once its loop runs: wait for it (bounded).
    for (int i = 0; i < 5000 && !server->is_running(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    const std::string base = baseAddress();
    const nlohmann::json services = {
        {"updateService", base},
        {"helpPage", base + "/help"},
        {"googleAnalytics", base},
        {"sensorsAnalytics", base},
        {"supportEmail", "support@vexa.invalid"},
        {"googleAnalyticsCredentials",
         {{{"measurementId", "G-TEST000001"}, {"apiSecret", "test-secret-product-01"}},
          {{"measurementId", "G-TEST000002"}, {"apiSecret", "test-secret-product-02"}},
          {{"measurementId", "G-TEST000003"}, {"apiSecret", "test-secret-product-03"}},
          {{"measurementId", "G-TEST000004"}, {"apiSecret", "test-secret-product-04"}}}}};
    writeFile(servicesPath, services.dump(2) + "\n");

    // The recording opener: the add-on starts "xdg-open ADDRESS" without a shell; this one only notes
    // the address. The record's path is read from a file beside it, so no folder name becomes part of
    // its code.
    const fs::path opener = openerPath / "xdg-open";
    writeFile(openerPath / "record-path", os::utf8Of(openedPath));
    writeFile(opener, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$(cat \"$(dirname \"$0\")/record-path\")\"\n");
    fs::permissions(opener, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

FakeServices::~FakeServices() {
    stop();
}

// The order matters: the flag and the notification first end a delayed update answer, then the
// server leaves its loop, and only then can the join finish without sitting out the delay. A
// second call finds no joinable thread and is harmless, so the destructor may follow an explicit
// stop.
void FakeServices::stop() {
    {
        std::lock_guard lock(stateMutex);
        stopping = true;
    }
    stateChanged.notify_all();
    if (server) {
        server->stop();
    }
    if (serverThread.joinable()) {
        serverThread.join();
    }
}

void FakeServices::setUpdateAnswer(UpdateAnswer answer) {
    std::lock_guard lock(stateMutex);
    update = std::move(answer);
}

std::string FakeServices::baseAddress() const {
    return "http://127.0.0.1:" + std::to_string(port);
}

// Header names are case-insensitive in HTTP, so they are stored in lower case: "Content-Type" is
// found as "content-type". If a header is repeated, the last value stays.
void FakeServices::record(const httplib::Request& req) {
    nlohmann::json headers = nlohmann::json::object();
    for (const auto& [name, value] : req.headers) {
        headers[lowerCase(name)] = value;
    }
    nlohmann::json request = {{"method", req.method},
                              {"target", req.target},
                              {"path", req.path},
                              {"headers", std::move(headers)},
                              {"body", req.body}};
    std::lock_guard lock(stateMutex);
    // The temporary stream closes at the end of the statement, so the line has been handed to the
    // file before a waiter can see the request in memory.
    std::ofstream(logPath, std::ios::binary | std::ios::app) << request.dump() << '\n';
    recorded.push_back(std::move(request));
    stateChanged.notify_all();
}

std::vector<nlohmann::json> FakeServices::requests() const {
    std::lock_guard lock(stateMutex);
    return recorded;
}

// Requests recorded before the call count too, and the earliest match is returned; nullopt means
// the limit passed. The matcher runs with stateMutex held and sees old requests again after each
// notification, so it should be quick, free of side effects, and must not call methods that take
// the mutex.
std::optional<nlohmann::json>
FakeServices::waitForRequest(const std::function<bool(const nlohmann::json&)>& matches,
                             std::chrono::milliseconds limit) const {
    std::unique_lock lock(stateMutex);
    std::optional<nlohmann::json> found;
    stateChanged.wait_for(lock, limit, [&] {
        for (const nlohmann::json& request : recorded) {
            if (matches(request)) {
                found = request;
                return true;
            }
        }
        return false;
    });
    return found;
}

// A missing file gives an empty list, which is the normal case until the script has noted its
// first address.
std::vector<std::string> FakeServices::openedAddresses() const {
    std::vector<std::string> addresses;
    std::ifstream in(openedPath, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        addresses.push_back(line);
    }
    return addresses;
}

} // namespace sim
