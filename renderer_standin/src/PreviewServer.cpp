/*
 * Serves the preview page over HTTP from a thread of its own, with four pool workers answering
 * requests. The constructor binds, starts the listening thread and returns once its loop runs; the
 * destructor stops and joins it. GET requests go through handle(), which checks the Host header,
 * then matches the path against the status, the scene file, the textures and a fixed table of page
 * files. The renderer's side shares two pointers with the workers, scene_ and view_, swapped and
 * copied under snapshotMutex_, so a worker keeps the snapshot it took while a newer one is
 * published.
 */
#include "PreviewServer.hpp"

#include <array>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string_view>

#include <httplib.h>
#include <nlohmann/json.hpp>

namespace standin {
namespace {

struct PageFile {
    std::string_view name; // the request path
    std::string_view file; // under the page folder
    std::string_view type;
};

constexpr std::string_view kHtml = "text/html; charset=utf-8";
constexpr std::string_view kScript = "text/javascript; charset=utf-8";

// Everything of the page: its own files and the parts of three.js it imports.
constexpr std::array<PageFile, 10> kPageFiles{{
    {"/", "index.html", kHtml},
    {"/index.html", "index.html", kHtml},
    {"/preview.js", "preview.js", kScript},
    {"/three/build/three.module.js", "three/build/three.module.js", kScript},
    {"/three/build/three.core.js", "three/build/three.core.js", kScript},
    {"/three/examples/jsm/loaders/GLTFLoader.js", "three/examples/jsm/loaders/GLTFLoader.js", kScript},
    {"/three/examples/jsm/controls/OrbitControls.js", "three/examples/jsm/controls/OrbitControls.js",
     kScript},
    {"/three/examples/jsm/utils/BufferGeometryUtils.js", "three/examples/jsm/utils/BufferGeometryUtils.js",
     kScript},
    {"/three/examples/jsm/utils/SkeletonUtils.js", "three/examples/jsm/utils/SkeletonUtils.js", kScript},
    {"/favicon.ico", "", ""}, // answered "no content" so browsers do not log a failure
}};

// The page served instead of index.html while three.js is missing: it says what is missing and how to
// get it, and its state tells a snapshot browser not to wait for a scene.
constexpr std::string_view kMissingThreePage = R"(<!DOCTYPE html>
<html lang="en">
<head><meta charset="utf-8"><title>Vexa Render stand-in</title></head>
<body data-state="missing" data-missing="three.js" data-shown="0"
      style="font: 14px sans-serif; margin: 2em; color: #223; background: #dfe3e8;">
<h1 style="font-size: 16px;">Vexa Render stand-in: three.js is missing</h1>
<p>The preview page draws the scene with three.js, which is not installed beside the renderer stand-in.</p>
<p>Install it with <code>scripts/setup.sh --preview</code> and build again
(<code>scripts/run-sample.sh --preview</code> does both), then reload this page.</p>
</body>
</html>
)";

constexpr std::string_view kThreeModule = "three/build/three.module.js";

constexpr std::string_view kTexturePrefix = "/textures/";
constexpr std::uintmax_t kLargestFile = 256u * 1024u * 1024u;

// The whole content of a regular file, or nothing.
std::optional<std::string> readRegularFile(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        return std::nullopt;
    }
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    // On an error file_size gives no usable size, so the error is tested first. The size is
    // checked before reading because the whole file goes into memory; exactly 256 MiB still
    // passes.
    if (error || size > kLargestFile) {
        return std::nullopt;
    }
    std::ifstream file(path, std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A file that could not be opened is in a failed state without end of file and gives nothing;
    // an empty file gives an empty string, which handle() still serves.
    if (!file && !file.eof()) {
        return std::nullopt;
    }
    return content;
}

std::string imageType(const std::filesystem::path& file) {
    const std::u8string extension = file.extension().u8string();
    if (extension == u8".png" || extension == u8".PNG") {
        return "image/png";
    }
    if (extension == u8".jpg" || extension == u8".jpeg" || extension == u8".JPG" || extension == u8".JPEG") {
        return "image/jpeg";
    }
    return "application/octet-stream";
}

void notFound(httplib::Response& response) {
    response.status = 404;
    response.set_content("not found\n", "text/plain");
}

} // namespace

PreviewServer::PreviewServer(std::filesystem::path pageFolder)
    : pageFolder_(std::move(pageFolder)), server_(std::make_unique<httplib::Server>()) {
    std::error_code error;
    // Looked up once, at construction. Absence does not stop the server: handle() then answers
    // index.html with the built-in page, and the status is served as usual.
    if (!std::filesystem::is_regular_file(pageFolder_ / kThreeModule, error)) {
        missing_ = "three.js";
    }
    // A small pool: one page polls, a snapshot browser loads a dozen files.
    server_->new_task_queue = [] { return new httplib::ThreadPool(4); };
    server_->set_payload_max_length(64 * 1024);
    server_->set_keep_alive_max_count(100);
    // Registered before the thread starts. The workers call it through `this`, which stays valid
    // because the class cannot be copied and the destructor joins before the members go.
    server_->Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        handle(request, response);
    });
    // Binding comes before the thread so that port_ is fixed by then: the workers read it without
    // a lock to check the Host header.
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) {
        throw std::runtime_error("the preview cannot listen on 127.0.0.1");
    }
    thread_ = std::thread([this] {
        server_->listen_after_bind();
        listenReturned_ = true;
    });
    // stop() only reaches a server that is listening: wait for the loop to start.
    while (!server_->is_running() && !listenReturned_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (listenReturned_) {
        // The destructor does not run for a constructor that throws, and destroying a thread that
        // is still joinable ends the process, so the join has to happen here.
        thread_.join();
        throw std::runtime_error("the preview server stopped at once");
    }
}

PreviewServer::~PreviewServer() {
    // stop() makes listen_after_bind() return, which lets the join finish; only after it may the
    // members the handlers use be destroyed.
    server_->stop();
    if (thread_.joinable()) {
        thread_.join();
    }
}

std::string PreviewServer::address() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/";
}

void PreviewServer::publishScene(std::shared_ptr<const PreviewScene> scene) {
    std::lock_guard lock(snapshotMutex_);
    scene_.swap(scene);
    // The previous scene (in `scene`) is released after the lock, maybe by a request still serving it.
}

void PreviewServer::publishView(std::shared_ptr<const PreviewView> view) {
    std::lock_guard lock(snapshotMutex_);
    view_.swap(view);
}

// Two separate locks: a status answered between them can show no scene but still the old view.
void PreviewServer::clear() {
    publishScene(nullptr);
    publishView(nullptr);
}

std::shared_ptr<const PreviewScene> PreviewServer::scene() const {
    std::lock_guard lock(snapshotMutex_);
    return scene_;
}

std::shared_ptr<const PreviewView> PreviewServer::view() const {
    std::lock_guard lock(snapshotMutex_);
    return view_;
}

std::string PreviewServer::statusJson() const {
    const auto scene = this->scene();
    const auto view = this->view();
    nlohmann::json status{{"scene", scene ? scene->number() : 0}};
    if (scene) {
        const SessionState& state = scene->state();
        status["session"] = state.handle;
        status["passes"] = state.processedPasses;
        status["nodes"] = state.nodes->size();
        status["materials"] = state.materials.size();
    } else {
        status["session"] = nullptr;
        status["nodes"] = 0;
    }
    status["view"] = view ? viewToJson(*view) : nlohmann::json(nullptr);
    // With `replace`, bytes that are not valid UTF-8 become the replacement character; the default
    // handler would throw on them.
    return status.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool PreviewServer::fromThisMachine(const httplib::Request& request) const {
    // A page of another site that had its name resolve to 127.0.0.1 still sends its own name: only the
    // loopback names with this port are answered.
    const std::string host = request.get_header_value("Host");
    const std::string port = ":" + std::to_string(port_);
    // The whole value must match, port included: with port 50000, "localhost:50000" passes, while
    // "localhost" alone or an absent header does not.
    return host == "127.0.0.1" + port || host == "localhost" + port;
}

void PreviewServer::handle(const httplib::Request& request, httplib::Response& response) const {
    response.set_header("X-Content-Type-Options", "nosniff");
    // /scene.glb and the texture names stay the same while the scene behind them changes, so the
    // browser must not keep old answers.
    response.set_header("Cache-Control", "no-store");
    if (!fromThisMachine(request)) {
        response.status = 403;
        response.set_content("forbidden\n", "text/plain");
        return;
    }
    const std::string& path = request.path;
    if (path == "/status.json") {
        response.set_content(statusJson(), "application/json");
        return;
    }
    if (path == "/scene.glb") {
        const auto scene = this->scene();
        // The first glb() call builds the file on this worker and later ones return the same
        // string. The local pointer keeps that string alive if a new scene is published meanwhile.
        if (!scene || scene->glb().empty()) {
            notFound(response);
            return;
        }
        response.set_content(scene->glb(), "model/gltf-binary");
        return;
    }
    if (path.starts_with(kTexturePrefix)) {
        const auto scene = this->scene();
        // The name is just a key into the scene's own map and is not joined to a path; an unknown
        // one gives nothing and ends as 404.
        const auto file = scene ? scene->texture(path.substr(kTexturePrefix.size())) : std::nullopt;
        const auto content = file ? readRegularFile(*file) : std::nullopt;
        if (!content) {
            notFound(response);
            return;
        }
        response.set_content(*content, imageType(*file));
        return;
    }
    for (const PageFile& page : kPageFiles) {
        if (page.name != path) {
            continue;
        }
        if (page.file.empty()) {
            response.status = 204;
            return;
        }
        // Compared by file, not by request path, so that "/" and "/index.html" both give the
        // notice.
        if (page.file == "index.html" && !missing_.empty()) {
            response.set_content(std::string(kMissingThreePage), std::string(page.type));
            return;
        }
        const auto content = readRegularFile(pageFolder_ / page.file);
        if (!content) {
            notFound(response);
            return;
        }
        response.set_content(*content, std::string(page.type));
        return;
    }
    notFound(response);
}

} // namespace standin
