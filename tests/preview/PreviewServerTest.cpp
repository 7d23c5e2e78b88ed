// The preview server's rules, with a real HTTP client on 127.0.0.1: only its page files, the status,
// the scene file and the textures the scene's materials registered are served; everything else is 404;
// it listens on the loopback address only and answers only requests addressed to it by a loopback name.

#include <gtest/gtest.h>

#include <array>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <tiny_gltf.h>

#include "PreviewServer.hpp"
#include "support/TempFolder.hpp"
#include "support/files.hpp"

namespace {

namespace fs = std::filesystem;

// A session of two nodes, one with a textured material whose image lies in `textures`.
standin::SessionState sampleSession(const fs::path& textures) {
    standin::SessionState session;
    session.handle = 7;
    session.processedPasses = 1;
    session.sceneSettings = standin::SceneSettings{1.0f, 3, 0};
    standin::Material brick;
    brick.xml = "<Material/>";
    brick.document.texturePath = (textures / "brick wall.png").string();
    brick.document.textureFileName = "brick wall.png";
    brick.order = 1;
    session.materials["Brick"] = brick;
    std::uint64_t order = 2;
    for (const char* name : {"wall", "roof"}) {
        standin::Node node;
        node.name = name;
        node.matrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        node.order = order++;
        const std::array<float, 9> corners{0, 0, 0, 1, 0, 0, 0, 1, 0};
        node.geometry.append("Brick", {1, corners.data()}, true);
        session.nodes->put(name, std::move(node));
    }
    return session;
}

class PreviewServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        pages = folder / "pages";
        test_support::writeFile(pages / "index.html", "<html>index</html>");
        test_support::writeFile(pages / "preview.js", "// page script");
        test_support::writeFile(pages / "three/build/three.module.js", "// three");
        // Files that sit in and beside the page folder but are no page files.
        test_support::writeFile(pages / "secret.txt", "not for the browser");
        test_support::writeFile(pages / "node_modules/three/package.json", "{}");
        test_support::writeFile(folder / "outside.txt", "not for the browser");
        test_support::writeFile(folder / "textures/brick wall.png", "PNG bytes");
        test_support::writeFile(folder / "textures/other.png", "not registered");
        server = std::make_unique<standin::PreviewServer>(pages);
    }
    void TearDown() override { server.reset(); }

    void publishSample() {
        auto state = std::make_shared<const standin::SessionState>(sampleSession(folder / "textures"));
        server->publishScene(std::make_shared<const standin::PreviewScene>(1, std::move(state)));
    }

    httplib::Client client() const {
        httplib::Client client("127.0.0.1", server->port());
        client.set_url_encode(false); // the paths below are sent exactly as written
        client.set_connection_timeout(5);
        client.set_read_timeout(10);
        return client;
    }

    test_support::TempFolder temp{"preview-server"};
    const fs::path folder = temp.path();
    fs::path pages;
    std::unique_ptr<standin::PreviewServer> server;
};

TEST_F(PreviewServerTest, ServesItsPageFilesStatusSceneAndRegisteredTextures) {
    publishSample();
    struct Case {
        const char* path;
        const char* body; // nullptr: only the status is checked
        const char* type;
    };
    const Case cases[] = {
        {"/", "<html>index</html>", "text/html; charset=utf-8"},
        {"/index.html", "<html>index</html>", "text/html; charset=utf-8"},
        {"/preview.js", "// page script", "text/javascript; charset=utf-8"},
        {"/three/build/three.module.js", "// three", "text/javascript; charset=utf-8"},
        {"/textures/brick%20wall.png", "PNG bytes", "image/png"},
        {"/status.json", nullptr, "application/json"},
        {"/scene.glb?scene=1", nullptr, "model/gltf-binary"},
    };
    auto http = client();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto response = http.Get(c.path);
        ASSERT_TRUE(response);
        EXPECT_EQ(response->status, 200);
        EXPECT_EQ(response->get_header_value("Content-Type"), c.type);
        if (c.body != nullptr) {
            EXPECT_EQ(response->body, c.body);
        }
    }
}

TEST_F(PreviewServerTest, AnythingElseIsNotFound) {
    publishSample();
    const char* paths[] = {
        "/secret.txt",
        "/../outside.txt",
        "/%2e%2e/outside.txt",
        "/..%2Foutside.txt",
        "//etc/passwd",
        "/etc/passwd",
        "/node_modules/three/package.json",
        "/three/../secret.txt",
        "/three/build/../../secret.txt",
        "/textures/other.png",
        "/textures/../secret.txt",
        "/textures/..%2F..%2Foutside.txt",
        "/textures/%2Fetc%2Fpasswd",
        "/textures/",
        "/textures/brick%20wall.png/",
        "/index.html/",
        "/INDEX.HTML",
        "/scene.gltf",
    };
    auto http = client();
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        const auto response = http.Get(path);
        ASSERT_TRUE(response);
        EXPECT_EQ(response->status, 404);
        EXPECT_EQ(response->body.find("not for the browser"), std::string::npos);
    }
}

TEST_F(PreviewServerTest, WithoutThreeJsThePageSaysWhatIsMissingAndHowToInstallIt) {
    EXPECT_EQ(server->missing(), "");
    server.reset();
    fs::remove_all(pages / "three");
    server = std::make_unique<standin::PreviewServer>(pages);
    EXPECT_EQ(server->missing(), "three.js");
    publishSample();
    auto http = client();
    for (const char* path : {"/", "/index.html"}) {
        SCOPED_TRACE(path);
        const auto response = http.Get(path);
        ASSERT_TRUE(response);
        EXPECT_EQ(response->status, 200);
        EXPECT_EQ(response->get_header_value("Content-Type"), "text/html; charset=utf-8");
        // The page states it (for a snapshot browser) and says it (for a user), with the command.
        EXPECT_NE(response->body.find(R"(data-state="missing" data-missing="three.js")"), std::string::npos);
        EXPECT_NE(response->body.find("three.js is missing"), std::string::npos);
        EXPECT_NE(response->body.find("scripts/setup.sh --preview"), std::string::npos);
        EXPECT_EQ(response->body.find("<html>index</html>"), std::string::npos);
    }
    // The rest is served as before: the status and the scene are there for whoever asks.
    EXPECT_EQ(http.Get("/status.json")->status, 200);
    EXPECT_EQ(http.Get("/scene.glb")->status, 200);
    EXPECT_EQ(http.Get("/preview.js")->body, "// page script");
}

TEST_F(PreviewServerTest, BeforeAnyPassThereIsNoSceneAndTheStatusSaysSo) {
    auto http = client();
    EXPECT_EQ(http.Get("/scene.glb")->status, 404);
    EXPECT_EQ(http.Get("/textures/brick%20wall.png")->status, 404);
    const auto status = nlohmann::json::parse(http.Get("/status.json")->body);
    EXPECT_EQ(status["scene"], 0);
    EXPECT_EQ(status["nodes"], 0);
    EXPECT_TRUE(status["view"].is_null());
}

TEST_F(PreviewServerTest, StatusAndSceneFileDescribeThePublishedScene) {
    publishSample();
    standin::PreviewView view;
    view.camera = standin::ViewPoint{{1, 2, 3}, {4, 5, 6}, 50};
    view.camerasReceived = 2;
    view.scenes.push_back({"cam-1", "Entrance", {{0, 1, 0}, {0, 1, -1}, 60}});
    server->publishView(std::make_shared<const standin::PreviewView>(view));

    auto http = client();
    const auto status = nlohmann::json::parse(http.Get("/status.json")->body);
    EXPECT_EQ(status["scene"], 1);
    EXPECT_EQ(status["session"], 7);
    EXPECT_EQ(status["nodes"], 2);
    EXPECT_EQ(status["view"]["camera"]["eye"], nlohmann::json::array({1, 2, 3}));
    EXPECT_EQ(status["view"]["camerasReceived"], 2);
    EXPECT_EQ(status["view"]["scenes"][0]["name"], "Entrance");

    const auto glb = http.Get("/scene.glb");
    tinygltf::TinyGLTF loader;
    loader.SetImageLoader([](tinygltf::Image*, const int, std::string*, std::string*, int, int,
                             const unsigned char*, int, void*) { return true; },
                          nullptr);
    tinygltf::Model model;
    std::string error;
    std::string warning;
    ASSERT_TRUE(loader.LoadBinaryFromMemory(&model, &error, &warning,
                                            reinterpret_cast<const unsigned char*>(glb->body.data()),
                                            static_cast<unsigned>(glb->body.size())))
        << error;
    EXPECT_EQ(model.images.at(0).uri, "textures/brick%20wall.png");

    server->clear();
    EXPECT_EQ(nlohmann::json::parse(http.Get("/status.json")->body)["scene"], 0);
    EXPECT_EQ(http.Get("/scene.glb")->status, 404);
}

TEST_F(PreviewServerTest, AnswersOnlyRequestsAddressedByALoopbackName) {
    const std::string port = std::to_string(server->port());
    struct Case {
        std::string host;
        int status;
    };
    const Case cases[] = {
        {"127.0.0.1:" + port, 200},    {"localhost:" + port, 200},
        {"evil.example:" + port, 403}, // a page whose name was made to resolve to 127.0.0.1
        {"127.0.0.1:1", 403},          {"127.0.0.1", 403},
    };
    auto http = client();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        const auto response = http.Get("/status.json", {{"Host", c.host}});
        ASSERT_TRUE(response);
        EXPECT_EQ(response->status, c.status);
    }
}

TEST_F(PreviewServerTest, ListensOnTheLoopbackAddressOnly) {
    EXPECT_EQ(server->address(), "http://127.0.0.1:" + std::to_string(server->port()) + "/");
    ASSERT_TRUE(client().Get("/status.json"));

    // Every other IPv4 address of this machine refuses the port.
    ifaddrs* interfaces = nullptr;
    ASSERT_EQ(::getifaddrs(&interfaces), 0);
    std::vector<in_addr> others;
    for (const ifaddrs* entry = interfaces; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr != nullptr && entry->ifa_addr->sa_family == AF_INET) {
            const in_addr address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr;
            if ((ntohl(address.s_addr) >> 24) != 127) {
                others.push_back(address);
            }
        }
    }
    ::freeifaddrs(interfaces);
    for (const in_addr& address : others) {
        const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(socket, 0);
        sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_port = htons(static_cast<std::uint16_t>(server->port()));
        target.sin_addr = address;
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &address, text, sizeof text);
        EXPECT_NE(::connect(socket, reinterpret_cast<const sockaddr*>(&target), sizeof target), 0) << text;
        ::close(socket);
    }
    if (others.empty()) {
        GTEST_SKIP() << "this machine has no IPv4 address but the loopback one to try";
    }
}

TEST_F(PreviewServerTest, ConcurrentPublishingAndRequestsSeeWholeScenes) {
    // One thread hands over scenes and views as passes end while a page polls: each answer describes
    // one whole scene (node count matching its number), never a half-swapped one.
    std::atomic<bool> done{false};
    std::thread publisher([&] {
        for (std::uint64_t number = 1; number <= 200; ++number) {
            auto session = sampleSession(folder / "textures");
            if (number % 2 == 0) {
                session.nodes->erase("roof");
            }
            server->publishScene(std::make_shared<const standin::PreviewScene>(
                number, std::make_shared<const standin::SessionState>(std::move(session))));
            server->publishView(std::make_shared<const standin::PreviewView>());
        }
        done = true;
    });
    auto http = client();
    int answers = 0;
    while (!done || answers < 5) {
        const auto response = http.Get("/status.json");
        ASSERT_TRUE(response);
        const auto status = nlohmann::json::parse(response->body);
        if (status["scene"] != 0) {
            EXPECT_EQ(status["nodes"], status["scene"].get<int>() % 2 == 0 ? 1 : 2);
        }
        if (status["scene"] != 0) {
            EXPECT_EQ(http.Get("/scene.glb")->status, 200); // a scene once shown is never withdrawn
        }
        ++answers;
    }
    publisher.join();
}

} // namespace
