#pragma once
// A web server of the test's own on 127.0.0.1 (a free port), plain or TLS, whose handlers the test
// installs before start(); stopped and joined when it goes.

#include <httplib.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

namespace shelltest {

class LoopbackServer {
public:
    // Plain HTTP.
    LoopbackServer() : server(std::make_unique<httplib::Server>()) {}
    // HTTPS with the certificate and key in these PEM files.
    LoopbackServer(const std::string& certificateFile, const std::string& keyFile)
        : server(std::make_unique<httplib::SSLServer>(certificateFile.c_str(), keyFile.c_str())) {
        if (!server->is_valid()) {
            throw std::runtime_error("the TLS server cannot use its certificate");
        }
    }
    ~LoopbackServer() {
        server->stop();
        if (thread.joinable()) {
            thread.join();
        }
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    httplib::Server& handlers() { return *server; }

    // Listens and serves on a thread of its own; returns once the server takes requests and a stop.
    void start() {
        port = server->bind_to_any_port("127.0.0.1");
        if (port <= 0) {
            throw std::runtime_error("the loopback server cannot listen");
        }
        thread = std::thread([this] { server->listen_after_bind(); });
        for (int i = 0; i < 5000 && !server->is_running(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // "scheme://127.0.0.1:PORT"
    std::string address(const char* scheme = "http") const {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(port);
    }

private:
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    int port = 0;
};

} // namespace shelltest
