// The scenario checks of what the renderer stand-in received from the view, the cameras and the lights:
// camera poses, scenes and the light document of the newest live session.

#include "RendererChecks.hpp"
#include "sim/os/Utf8Path.hpp"

#include "sim/HostError.hpp"
#include "sim/TextUtil.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace sim::renderer_checks {

namespace {

using nlohmann::json;

std::string sessionName(const json& session) {
    return "renderer session " + std::to_string(session.at("session").get<std::uint64_t>());
}

// The renderer receives single-precision numbers; a scenario writes them as decimals.
bool close(double actual, double expected) {
    // The absolute bound applies up to a size of 1000 and the relative one above it: expecting 10
    // allows 0.001, expecting 50000 allows 0.05. A NaN on either side never matches, since the
    // comparison is then false.
    return std::fabs(actual - expected) <= std::max(0.001, std::fabs(expected) * 1e-6);
}

std::string poseText(const json& pose, const json& fov) {
    std::string text;
    for (const json& value : pose) {
        text += (text.empty() ? "" : " ") + numberText(value.get<double>());
    }
    return text + ", fov " + numberText(fov.get<double>());
}

std::string poseText(const std::array<double, 9>& pose, double fov) {
    // Going through JSON gives expected and received poses the same number format, so the two
    // halves of an error message can be compared directly.
    return poseText(json(pose), json(fov));
}

// Works on any JSON object with "pose" and "fov", which is why camera history entries and scenes
// share it. A pose with fewer than nine numbers makes at() throw instead of comparing as
// different.
bool samePose(const json& entry, const std::array<double, 9>& pose, double fov) {
    const json& actual = entry.at("pose");
    for (std::size_t i = 0; i < pose.size(); ++i) {
        if (!close(actual.at(i).get<double>(), pose[i])) {
            return false;
        }
    }
    return close(entry.at("fov").get<double>(), fov);
}

// The result points into `session`, so the caller must keep that document alive while using it. If
// several scenes share the name, the first one is returned.
const json* sceneNamed(const json& session, const std::string& name) {
    for (const json& scene : session.at("scenes")) {
        if (scene.at("name").get<std::string>() == name) {
            return &scene;
        }
    }
    return nullptr;
}

std::string namesText(const std::vector<std::string>& names) {
    if (names.empty()) {
        return "no scene";
    }
    std::string text;
    for (const std::string& name : names) {
        text += (text.empty() ? "" : ", ") + quote(name);
    }
    return text;
}

} // namespace

void expectCamera(const std::array<double, 9>& pose, double fov) {
    const json session = newestLiveSession();
    // A reference into the local `session` copy, which therefore has to stay in scope until the
    // error text is built.
    const json& history = session.at("cameraHistory");
    if (history.empty()) {
        throw HostError("expected the camera " + poseText(pose, fov) + ", but " + sessionName(session) +
                        " received no camera pose");
    }
    // Only the newest pose counts; an earlier one that matched does not satisfy the check.
    const json& last = history.back();
    if (!samePose(last, pose, fov)) {
        throw HostError("expected the camera " + poseText(pose, fov) + ", but the newest pose " +
                        sessionName(session) + " received is " + poseText(last.at("pose"), last.at("fov")));
    }
}

void expectCameraPoseCount(std::int32_t count) {
    const json session = newestLiveSession();
    // The unsigned size is made signed before the comparison, so a negative `count` fails plainly
    // instead of being converted to a huge number.
    const auto actual = static_cast<std::int64_t>(session.at("cameraHistory").size());
    if (actual != count) {
        throw HostError("expected " + std::to_string(count) + " camera pose(s) in " + sessionName(session) +
                        ", but it received " + std::to_string(actual));
    }
}

void expectSceneSendCount(std::int32_t count) {
    const json session = newestLiveSession();
    const std::int32_t actual = session.at("scenesSent").get<std::int32_t>();
    if (actual != count) {
        throw HostError("expected " + std::to_string(count) + " SendScenes in " + sessionName(session) +
                        ", but it received " + std::to_string(actual));
    }
}

void expectScenes(const std::vector<std::string>& names) {
    const json session = newestLiveSession();
    const json& sent = session.at("lastSentScenes");
    // Null means SendScenes never came, while an empty array means it came with no scenes. An
    // empty `names` therefore passes only after a SendScenes that sent nothing.
    if (sent.is_null()) {
        throw HostError("expected scenes sent (" + namesText(names) + "), but " + sessionName(session) +
                        " never received SendScenes");
    }
    std::vector<std::string> actual;
    for (const json& id : sent) {
        // This text stays when no scene in the session has the id, so an unknown scene shows up in
        // the message instead of vanishing from the list.
        std::string name = "(id " + id.get<std::string>() + ")";
        for (const json& scene : session.at("scenes")) {
            if (scene.at("id") == id) {
                name = scene.at("name").get<std::string>();
            }
        }
        actual.push_back(std::move(name));
    }
    // Order and repetition both count: sending A, B does not satisfy an expectation of B, A or of
    // A, B, B.
    if (actual != names) {
        throw HostError("expected the last SendScenes to send " + namesText(names) + ", but it sent " +
                        namesText(actual));
    }
}

void expectScene(const std::string& name, const std::array<double, 9>& pose, double fov) {
    const json session = newestLiveSession();
    const json* scene = sceneNamed(session, name);
    if (scene == nullptr) {
        throw HostError("expected a scene " + quote(name) + ", but " + sessionName(session) + " holds " +
                        std::to_string(session.at("scenes").size()) + " scene(s) and none of that name");
    }
    // The scene object carries its own "pose" and "fov", so it is compared in the same way and
    // with the same tolerance as a camera pose.
    if (!samePose(*scene, pose, fov)) {
        throw HostError("expected the scene " + quote(name) + " at " + poseText(pose, fov) +
                        ", but it is at " + poseText(scene->at("pose"), scene->at("fov")));
    }
}

void expectLights(const std::optional<std::string>& text) {
    const json session = newestLiveSession();
    const json& lights = session.at("lights");
    // Without a text the check is reversed: it fails as soon as a document has arrived, and
    // reports how many came.
    if (!text) {
        if (!lights.is_null()) {
            throw HostError("expected no light document, but " + sessionName(session) + " received " +
                            std::to_string(session.at("lightDocumentsReceived").get<std::int32_t>()));
        }
        return;
    }
    if (lights.is_null()) {
        throw HostError("expected a light document containing " + quote(*text) + ", but " +
                        sessionName(session) + " received none");
    }
    const std::string xml = lights.at("xml").get<std::string>();
    // The search is a plain, case-sensitive substring match. An empty text is found in any
    // document, so it only demands that one arrived.
    if (xml.find(*text) == std::string::npos) {
        throw HostError("expected the light document to contain " + quote(*text) + ", but it is:\n" + xml);
    }
}

void expectLightsFile(const std::string& path) {
    std::ifstream in(sim::os::pathFromUtf8(path), std::ios::binary);
    if (!in) {
        throw HostError("cannot read " + quote(path));
    }
    std::ostringstream content;
    content << in.rdbuf();
    const std::string expected = content.str();
    const json session = newestLiveSession();
    const json& lights = session.at("lights");
    if (lights.is_null()) {
        throw HostError("expected the light document of " + quote(path) + ", but " + sessionName(session) +
                        " received none");
    }
    const std::string xml = lights.at("xml").get<std::string>();
    if (xml != expected) {
        const auto diverge = std::mismatch(xml.begin(), xml.end(), expected.begin(), expected.end());
        const auto at = static_cast<std::size_t>(diverge.first - xml.begin());
        const std::size_t lineNumber =
            1 + static_cast<std::size_t>(std::count(xml.begin(), diverge.first, '\n'));
        throw HostError("the light document differs from " + quote(path) + " at byte " + std::to_string(at) +
                        " (line " + std::to_string(lineNumber) + "); it is:\n" + xml);
    }
}

} // namespace sim::renderer_checks
