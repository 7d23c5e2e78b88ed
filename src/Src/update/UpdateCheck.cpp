/*
 * Keeps the outcome of one background HTTP request in a process-wide record. checkForUpdate moves
 * the phase from NotStarted to Pending, builds the request and hands it to a worker thread. The
 * worker posts it, evaluates the JSON and publishes the result, which sets the phase to Answered
 * and wakes waiting readers. currentUpdateInfo copies the record under infoMutex and waits only
 * while the phase is Pending. startMutex keeps start and stop apart; where both mutexes are held,
 * startMutex is taken first.
 */
#include "update/UpdateCheck.hpp"

#include "common_utils/HttpClient.hpp"
#include "common_utils/property_text.hpp"
#include "common_utils/services.hpp"
#include "renderer/RendererLibrary.hpp"
#include "update/UpdatePresentation.hpp"
#include "update/Version.hpp"
#include "util/Log.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace update {

namespace {

enum class Phase { NotStarted, Pending, Answered };

// The process-wide record and the request's thread. The destructor is the last resort at unloading:
// the thread never outlives the module.
struct UpdateCheckState {
    std::mutex infoMutex; // guards phase and info
    std::condition_variable answeredChanged;
    Phase phase = Phase::NotStarted;
    UpdateInfo info{kCurrentVersion, {}, {}, false, 0};
    // Set by stop and never cleared, so stopping is final for the process.
    std::atomic<bool> abort{false};
    std::thread worker;
    std::vector<services::Note> heldNotes; // guarded by infoMutex

    ~UpdateCheckState() { stop(); }
    void stop() {
        abort.store(true);
        // False when no thread was started or it was already joined, so the destructor can call
        // stop again after stopUpdateCheck.
        if (worker.joinable()) {
            worker.join();
        }
    }
};

UpdateCheckState& state() {
    static UpdateCheckState instance;
    return instance;
}

std::mutex startMutex; // guards the first start and the stop

void publish(const UpdateInfo& answer) {
    UpdateCheckState& s = state();
    {
        // Record and phase change under one lock: a reader that sees Answered also sees the
        // complete answer.
        std::lock_guard lock(s.infoMutex);
        s.info = answer;
        s.phase = Phase::Answered;
    }
    s.answeredChanged.notify_all();
}

void requestUpdate(const http::Request& request) {
    publish(fetchUpdateInfo(request, &state().abort));
}

} // namespace

std::string updateRequestBody(const std::string& cid, const std::string& version) {
    return analytics::compactJson({{"cid", cid}, {"pluginType", "11"}, {"version", version}});
}

UpdateInfo evaluateUpdateAnswer(const std::string& currentVersion, long status, const std::string& body) {
    UpdateInfo result{currentVersion, {}, {}, false, status};
    if (status != 200) {
        return result;
    }
    // The last argument turns parse exceptions off; malformed text gives a discarded value, which
    // the object test below rejects.
    const nlohmann::json answer = nlohmann::json::parse(body, nullptr, false);
    if (!answer.is_object()) {
        return result;
    }
    const auto code = answer.find("code");
    if (code == answer.end()) {
        return result;
    }
    // Each type is tested before its get, so a code of another type is a plain failure, not an
    // exception. For example 0, 0.0 and false pass, while "0", null and true do not.
    const bool success = (code->is_boolean() && !code->get<bool>()) ||
                         (code->is_number_integer() && code->get<std::int64_t>() == 0) ||
                         (code->is_number_float() && code->get<double>() == 0.0);
    const auto data = answer.find("data");
    if (!success || data == answer.end() || !data->is_object()) {
        return result;
    }
    const auto canUpgrade = data->find("canUpgrade");
    const auto latest = data->find("latestVersion");
    const auto address = data->find("address");
    // Everything is checked before the first field is written, so the result carries both texts
    // and the flag, or none of them.
    if (canUpgrade == data->end() || !canUpgrade->is_boolean() || !canUpgrade->get<bool>() ||
        latest == data->end() || !latest->is_string() || address == data->end() || !address->is_string()) {
        return result;
    }
    result.latestVersion = latest->get<std::string>();
    result.downloadAddress = address->get<std::string>();
    result.updateAvailable = true;
    return result;
}

http::Request updateRequest(const std::string& baseAddress, const std::string& cid) {
    http::Request request;
    request.url = baseAddress + "/fusion-api/upgrade/pluginUpdateAvailable";
    request.headers = {{"Content-Type", "application/json"}};
    request.body = updateRequestBody(cid, kCurrentVersion);
    request.timeoutMs = static_cast<long>(kUpdateRequestTimeout.count());
    request.maxAnswerBytes = 64 * 1024;
    return request;
}

UpdateInfo fetchUpdateInfo(const http::Request& request, const std::atomic<bool>* abort) {
    // This runs on the worker thread, where an escaping exception would end the process through
    // std::terminate, so the try covers both transfer and evaluation.
    try {
        const http::Response response = http::post(request, abort);
        return evaluateUpdateAnswer(kCurrentVersion, response.status, response.body);
    } catch (...) {
        // Failures of the check are never reported: the record says "no answer".
        return UpdateInfo{kCurrentVersion, {}, {}, false, 0};
    }
}

bool checkForUpdate() {
    std::lock_guard startLock(startMutex);
    UpdateCheckState& s = state();
    {
        std::lock_guard lock(s.infoMutex);
        // Test and change of phase share one lock, so a second caller finds Pending or Answered
        // and returns the flag known so far.
        if (s.phase != Phase::NotStarted) {
            return s.info.updateAvailable;
        }
        s.phase = Phase::Pending;
    }
    setUpdatePresenterOnce();

    // The renderer's client id: a zero-filled buffer, the text up to the first NUL (empty without the
    // library).
    std::array<char, 33> cid{};
    renderer::rendererLibrary().VexaGetCid(cid.data(), static_cast<std::int32_t>(cid.size()));
    // Cuts the text to 32 characters if the library fills all 33 bytes; cid.data() is read as a C
    // string below.
    cid.back() = '\0';

    // The log is not set up yet: the services file's records wait for logHeldServiceNotes.
    std::vector<services::Note> notes;
    http::Request request =
        updateRequest(services::loadFrom(services::servicesFilePath(), notes).updateService, cid.data());
    {
        std::lock_guard lock(s.infoMutex);
        s.heldNotes = std::move(notes);
    }
    try {
        s.worker = std::thread(requestUpdate, std::move(request));
    } catch (const std::exception& e) {
        VEXA_LOG_ERROR("update check not started: {}", e.what());
        // Without a thread nobody else would end the Pending phase, and readers would sit out
        // their whole wait limit.
        publish(UpdateInfo{kCurrentVersion, {}, {}, false, 0});
    }
    return false;
}

void logHeldServiceNotes() {
    std::vector<services::Note> notes;
    {
        UpdateCheckState& s = state();
        std::lock_guard lock(s.infoMutex);
        // The swap empties the held list, so a second call has no old notes to repeat, and the
        // logging runs outside the lock.
        notes.swap(s.heldNotes);
    }
    services::logNotes(notes);
}

UpdateInfo currentUpdateInfo(std::chrono::milliseconds waitLimit, bool* answered) {
    UpdateCheckState& s = state();
    std::unique_lock lock(s.infoMutex);
    if (s.phase == Phase::Pending && waitLimit.count() > 0) {
        // The wait releases infoMutex so that publish can take it; the predicate guards against
        // spurious wake-ups.
        s.answeredChanged.wait_for(lock, waitLimit, [&s] { return s.phase != Phase::Pending; });
    }
    if (answered != nullptr) {
        *answered = s.phase != Phase::Pending;
    }
    return s.info;
}

void stopUpdateCheck() {
    // Waits for a start in progress, so the thread it creates is joined too. The worker's own path
    // through publish takes only infoMutex, so joining with startMutex held does not block it.
    std::lock_guard startLock(startMutex);
    state().stop();
}

} // namespace update
