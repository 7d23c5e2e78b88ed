#pragma once
// The preview's HTTP server: on 127.0.0.1 only, on a free port, on its own thread. It answers a fixed
// set of names: its page files (from the page folder), the status, the scene file of the last completed
// pass and the texture files that scene's materials registered. No part of a request becomes a path.
// The renderer's calls hand it immutable snapshots under a short lock and never wait for it.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "PreviewScene.hpp"
#include "PreviewView.hpp"

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace standin {

class PreviewServer {
public:
    // Binds 127.0.0.1 on a port the system picks and starts serving. Throws std::runtime_error when it
    // cannot bind.
    explicit PreviewServer(std::filesystem::path pageFolder);
    // Stops serving and joins the server's thread.
    ~PreviewServer();
    PreviewServer(const PreviewServer&) = delete;
    PreviewServer& operator=(const PreviewServer&) = delete;

    int port() const { return port_; }
    // "http://127.0.0.1:<port>/"
    std::string address() const;

    void publishScene(std::shared_ptr<const PreviewScene> scene);
    void publishView(std::shared_ptr<const PreviewView> view);
    // Forgets the scene and the view (the stand-in was reset).
    void clear();

    // The status document the page polls: the scene's number and node count, the view.
    std::string statusJson() const;

    // What the page cannot draw without: "three.js" when its files are not in the page folder (npm
    // installs them), empty when the page is whole. The page then says so itself instead of drawing.
    const std::string& missing() const { return missing_; }

private:
    void handle(const httplib::Request& request, httplib::Response& response) const;
    bool fromThisMachine(const httplib::Request& request) const;
    std::shared_ptr<const PreviewScene> scene() const;
    std::shared_ptr<const PreviewView> view() const;

    std::filesystem::path pageFolder_;
    std::string missing_;
    std::unique_ptr<httplib::Server> server_;
    int port_ = 0;
    std::atomic<bool> listenReturned_{false};
    std::thread thread_;
    mutable std::mutex snapshotMutex_; // guards scene_ and view_ (the pointers, not what they point to)
    std::shared_ptr<const PreviewScene> scene_;
    std::shared_ptr<const PreviewView> view_;
};

} // namespace standin
