// The preview in a real browser: vexac-sim runs the add-on on the sample house with the preview on,
// starts the link and takes snapshots with headless Chromium; the pictures must show the model, change
// when an element moves, and the page must report the stand-in's node count.

#include <gtest/gtest.h>

#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <nlohmann/json.hpp>

#include "VexaStandin.hpp"
#include "sim/CommandLine.hpp"
#include "sim/Snapshot.hpp"
#include "support/TempFolder.hpp"

namespace {

namespace fs = std::filesystem;

struct Picture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint32_t> pixels; // RGBA packed

    std::size_t distinctColours() const {
        std::map<std::uint32_t, int> seen;
        for (const std::uint32_t pixel : pixels) {
            seen[pixel] = 0;
        }
        return seen.size();
    }
    // The share of pixels that differ from the most common colour (the background).
    double foreground() const {
        std::map<std::uint32_t, std::size_t> counts;
        std::size_t most = 0;
        for (const std::uint32_t pixel : pixels) {
            most = std::max(most, ++counts[pixel]);
        }
        return pixels.empty() ? 0.0 : 1.0 - static_cast<double>(most) / static_cast<double>(pixels.size());
    }
};

Picture readPng(const fs::path& file) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, file.c_str()) == 0) {
        ADD_FAILURE() << "not a PNG: " << file << ": " << image.message;
        return {};
    }
    image.format = PNG_FORMAT_RGBA;
    Picture picture;
    picture.width = image.width;
    picture.height = image.height;
    picture.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
    if (png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr) == 0) {
        ADD_FAILURE() << "cannot decode " << file << ": " << image.message;
        png_image_free(&image);
        return {};
    }
    return picture;
}

double differingShare(const Picture& a, const Picture& b) {
    if (a.pixels.size() != b.pixels.size() || a.pixels.empty()) {
        return 1.0;
    }
    std::size_t differing = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        differing += a.pixels[i] != b.pixels[i] ? 1 : 0;
    }
    return static_cast<double>(differing) / static_cast<double>(a.pixels.size());
}

class PreviewBrowserTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!sim::findChromium()) {
            GTEST_SKIP()
                << "chromium is not installed (scripts/setup.sh installs it): the browser test is skipped";
        }
        if (!fs::exists(fs::path(VEXA_BIN_DIR) / "preview/three/build/three.module.js")) {
            GTEST_SKIP()
                << "three.js is not installed (scripts/setup.sh installs it): the browser test is skipped";
        }
        // The user's folders of the add-on, as a fresh user has them.
        for (const char* name : {"config", "data", "state", "out"}) {
            fs::create_directories(folder / name);
        }
        ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
        ::setenv("XDG_STATE_HOME", (folder / "state").c_str(), 1);
        ::setenv("OUT", (folder / "out").c_str(), 1);
        ::unsetenv("VEXA_STANDIN_CONFIG");
    }

    test_support::TempFolder temp{"preview-browser"};
    const fs::path folder = temp.path();
};

TEST_F(PreviewBrowserTest, SnapshotsShowTheHouseFollowAMoveAndReportTheNodeCount) {
    const fs::path script = folder / "preview.vxs";
    std::ofstream(script) << R"(window 3d
menu "Start Vexa Render"
expect-nodes 13
snapshot "${OUT}/before.png"
move 3F2A9C1E-5B7D-4E21-9A0C-1D2E3F405161 0 0 2.5
expect-pass delete 3F2A9C1E-5B7D-4E21-9A0C-1D2E3F405161, node 3F2A9C1E-5B7D-4E21-9A0C-1D2E3F405161, processed, disconnect
snapshot "${OUT}/after.png"
)";
    std::ostringstream out;
    std::ostringstream err;
    const int status = sim::runCommandLine(
        {"--scene", std::string(VEXA_SOURCE_DIR) + "/examples/house/house.json", "--script", script.string(),
         "--preview", "--snapshot", (folder / "out/end.png").string()},
        out, err);
    const std::string transcript = out.str();
    ASSERT_EQ(status, 0) << err.str() << transcript;
    EXPECT_NE(transcript.find("[host] renderer preview: http://127.0.0.1:"), std::string::npos) << transcript;

    // The page reports the node count of the session the stand-in holds.
    const nlohmann::json state = nlohmann::json::parse(vexa_standin::stateJson());
    const std::uint64_t session = state["sessions"].back()["session"];
    const std::size_t nodes = nlohmann::json::parse(vexa_standin::sessionJson(session))["nodes"].size();
    const std::regex snapshotLine(R"(\[host\] preview snapshot (\S+): scene (\d+), (\d+) node\(s\))");
    std::vector<std::pair<std::string, std::size_t>> reported;
    for (std::sregex_iterator it(transcript.begin(), transcript.end(), snapshotLine), end; it != end; ++it) {
        reported.emplace_back((*it)[1].str(), std::stoul((*it)[3].str()));
    }
    ASSERT_EQ(reported.size(), 3u) << transcript;
    for (const auto& [file, count] : reported) {
        EXPECT_EQ(count, nodes) << file;
    }

    const Picture before = readPng(folder / "out/before.png");
    const Picture after = readPng(folder / "out/after.png");
    const Picture end = readPng(folder / "out/end.png");
    // The page's viewport in a 1024 x 768 browser window.
    EXPECT_EQ(before.width, 1024u);
    EXPECT_GT(before.height, 400u);
    EXPECT_LE(before.height, 768u);
    // The house, not a blank or single-coloured page: many colours, a good share off the background.
    EXPECT_GT(before.distinctColours(), 100u);
    EXPECT_GT(before.foreground(), 0.05);
    EXPECT_GT(end.foreground(), 0.05);
    // The moved wall moves in the picture; nothing changed between the last step and the run's end.
    EXPECT_GT(differingShare(before, after), 0.002);
    EXPECT_LT(differingShare(after, end), differingShare(before, after));
}

TEST_F(PreviewBrowserTest, TheSnapshotOfARunWithoutAPassShowsAnEmptyPage) {
    std::ostringstream out;
    std::ostringstream err;
    const fs::path script = folder / "empty.vxs";
    std::ofstream(script) << "snapshot \"${OUT}/empty.png\"\n";
    const int status = sim::runCommandLine(
        {"--scene", std::string(VEXA_SOURCE_DIR) + "/examples/house/house.json", "--script", script.string()},
        out, err);
    ASSERT_EQ(status, 0) << err.str() << out.str();
    EXPECT_NE(out.str().find("preview snapshot " + (folder / "out/empty.png").string() + ": no scene yet"),
              std::string::npos)
        << out.str();
    const Picture empty = readPng(folder / "out/empty.png");
    EXPECT_LT(empty.foreground(), 0.05); // the background and the small panel only
}

} // namespace
