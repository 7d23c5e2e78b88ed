#pragma once
// The stand-in's window: a page on 127.0.0.1 that shows the session's scene in 3D (docs/preview.md).
// Started when the configuration asks for it; stopped and joined with the stand-in. After every
// completed pass the session is copied (under the caller's state lock) and handed to the server; camera,
// scene and light calls hand over the view. Nothing here waits for the server.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "PreviewServer.hpp"
#include "SessionState.hpp"

namespace standin {

class Preview {
public:
    Preview() = default;
    ~Preview();
    Preview(const Preview&) = delete;
    Preview& operator=(const Preview&) = delete;

    // Starts the server unless it runs. True when it was started by this call; a failure is kept for
    // `json()` and the next call tries again.
    bool start();
    bool running() const { return running_.load(std::memory_order_acquire); }

    // A pass of `session` was completed: it becomes the scene shown. Cheap while not running.
    void passCompleted(const SessionState& session);
    // The session's camera, scenes or lights changed.
    void viewChanged(const SessionState& session);
    // The stand-in was reset: nothing is shown until the next pass.
    void clear();

    // {"address", "scene", "error"} for the inspection call and the simulated host's transcript.
    std::string json() const;

    // Where the page files are: the folder "preview" beside this library.
    static std::filesystem::path pageFolder();

private:
    mutable std::mutex serverMutex_; // guards server_ while it is created and error_
    std::unique_ptr<PreviewServer> server_;
    std::string error_;
    std::atomic<bool> running_{false}; // set once server_ exists; server_ then stays until destruction
    std::atomic<std::uint64_t> scenesPublished_{0};
};

} // namespace standin
