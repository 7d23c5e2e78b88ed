#include "Preview.hpp"

#include <nlohmann/json.hpp>

#include "sim/os/Library.hpp"

#include "PreviewView.hpp"

namespace standin {

Preview::~Preview() {
    // The server thread ends before anything it reads goes away.
    std::lock_guard lock(serverMutex_);
    running_ = false;
    server_.reset();
}

namespace {
// An object of this library: the loader names the file it was loaded from.
const char kThisLibrary = 0;
} // namespace

std::filesystem::path Preview::pageFolder() {
    const std::filesystem::path library = sim::os::libraryFileOf(&kThisLibrary);
    return library.empty() ? std::filesystem::path("preview") : library.parent_path() / "preview";
}

bool Preview::start() {
    std::lock_guard lock(serverMutex_);
    if (server_) {
        return false;
    }
    try {
        server_ = std::make_unique<PreviewServer>(pageFolder());
        error_.clear();
    } catch (const std::exception& e) {
        error_ = e.what();
        return false;
    }
    running_.store(true, std::memory_order_release);
    return true;
}

void Preview::passCompleted(const SessionState& session) {
    if (!running()) {
        return;
    }
    // The copy is the hand-over: the server reads it while the renderer goes on with the next calls.
    auto copy = std::make_shared<SessionState>(session);
    copy->nodes = std::make_shared<NodeStore>(*session.nodes);
    std::shared_ptr<const SessionState> state = std::move(copy);
    auto view = std::make_shared<const PreviewView>(previewViewOf(session));
    server_->publishScene(std::make_shared<const PreviewScene>(++scenesPublished_, std::move(state)));
    server_->publishView(std::move(view));
}

void Preview::viewChanged(const SessionState& session) {
    if (!running()) {
        return;
    }
    server_->publishView(std::make_shared<const PreviewView>(previewViewOf(session)));
}

void Preview::clear() {
    if (running()) {
        server_->clear();
    }
}

std::string Preview::json() const {
    std::lock_guard lock(serverMutex_);
    nlohmann::json json{{"address", server_ ? nlohmann::json(server_->address()) : nlohmann::json(nullptr)},
                        {"scenes", scenesPublished_.load()}};
    if (!error_.empty()) {
        json["error"] = error_;
    }
    if (server_ && !server_->missing().empty()) {
        json["missing"] = server_->missing();
    }
    return json.dump();
}

} // namespace standin
