#include "Standin.hpp"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "sim/os/Utf8Path.hpp"
#include "text.hpp"

namespace standin {

Standin& Standin::instance() {
    // Built on the first call; the language makes threads that arrive together wait until it is
    // ready.
    static Standin standin;
    return standin;
}

Standin::Standin()
    : config_([this](const std::string& file, const std::string& message) {
          // record() asks config_ for its current settings, so config_ must be able to answer that
          // while it is reporting an error.
          record({{"call", "ConfigError"}, {"file", file}, {"message", message}});
          {
              // The last error has a mutex of its own, so a report never needs stateMutex_. No
              // method here holds both at once.
              std::lock_guard lock(configErrorMutex_);
              lastConfigError_ = {{"file", file}, {"message", message}};
          }
          // The journal is read by tests; a person running a scenario sees the console.
          std::fprintf(stderr, "vexaplugin: renderer configuration %s: %s\n", file.c_str(), message.c_str());
      }) {}

namespace {

// The settings of the entry point this thread is in, taken as the call came in: one look at the
// configuration per call.
ConfigSource::CallFlags& thisCallsFlags() {
    // One copy per thread, so calls running side by side do not overwrite each other's flags.
    // Until a thread's first pauseBeforeCall it holds the defaults.
    thread_local ConfigSource::CallFlags flags;
    return flags;
}

} // namespace

void Standin::pauseBeforeCall() {
    // The flags are stored for the thread and kept locally. A configuration change during the call
    // therefore takes effect only at the thread's next call.
    const ConfigSource::CallFlags flags = thisCallsFlags() = config_.callFlags();
    if (flags.preview) {
        startPreviewIfWanted();
    }
    if (flags.callDelayMs > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(flags.callDelayMs));
    }
}

void Standin::record(nlohmann::json entry) {
    // One look at the configuration serves both settings, so the file and the switch belong
    // together even if it changes meanwhile.
    const auto config = config_.current();
    journal_.append(entry, config->journalFile, config->journalCalls);
}

void Standin::record(CallRecord& entry) {
    // A call whose entry is not kept is still counted, without a look at the configuration.
    if (entry.kept()) {
        journal_.append(entry, config_.current()->journalFile);
    } else {
        journal_.countCall();
    }
}

bool Standin::journalingCalls() {
    return thisCallsFlags().journalCalls;
}

bool Standin::keepingTriangles() {
    return thisCallsFlags().keepTriangles;
}

void Standin::recordFaults(const char* call, const std::vector<Fault>& faults) {
    if (faults.empty()) {
        return;
    }
    const auto config = config_.current();
    for (const Fault& fault : faults) {
        // No "session" field: a fault is not one of the session's calls (its detail names the session).
        journal_.appendFault(
            {{"call", "Fault"}, {"fault", fault.kind}, {"detail", fault.detail}, {"about", call}},
            config->journalFile);
    }
}

// The caller holds stateMutex_ and must not use the pointer after releasing it, since reset()
// empties sessions_ under that lock. Unknown and destroyed sessions both give nullptr, though a
// destroyed one stays in the map for sessionJson.
SessionState* Standin::liveSessionLocked(SessionHandle session) {
    const auto found = sessions_.find(session);
    return found == sessions_.end() || found->second.destroyed ? nullptr : &found->second;
}

// A null pointer becomes JSON null, whatever the count. Otherwise the array must hold at least
// count floats; a count of 0 gives an empty array.
nlohmann::json floatsToJson(const float* values, std::size_t count) {
    if (values == nullptr) {
        return nullptr;
    }
    return std::vector<float>(values, values + count);
}

std::int32_t Standin::getRenderStatus() {
    const std::int32_t status = config_.current(true)->renderStatus;
    record({{"call", "GetVexaRenderStatus"}, {"result", status}});
    return status;
}

void Standin::getRenderVersion(char16_t* buffer, std::int32_t capacity) {
    const std::string version = config_.current(true)->version;
    copyToBuffer(toUtf16(version), buffer, capacity);
    // The journal gets the configured version, not what the caller's buffer ended up holding.
    record({{"call", "VexaGetRenderVersion"}, {"capacity", capacity}, {"result", version}});
}

bool Standin::setRenderPath(const char16_t* folder) {
    const std::string text = toUtf8(folder);
    const bool accepted = isAcceptedInstallation(*config_.current(true), text);
    // A refused folder leaves the path accepted earlier in place. The normalised form is stored,
    // while the journal shows the folder as it was sent.
    if (accepted) {
        std::lock_guard lock(stateMutex_);
        renderPath_ = normaliseFolder(text);
    }
    record({{"call", "SetVexaRenderPath"},
            {"folder", folder == nullptr ? nlohmann::json() : nlohmann::json(text)},
            {"result", accepted}});
    return accepted;
}

std::int32_t Standin::startLink(const char16_t* projectFile) {
    const std::int32_t status = config_.nextStatus(StatusSequence::StartLink);
    // Only status 0 links the project; any other status keeps the one linked before.
    if (status == 0) {
        std::lock_guard lock(stateMutex_);
        linkedProjectFile_ = toUtf8(projectFile);
    }
    record({{"call", "StartLinkVexaRender"}, {"projectFile", toUtf8(projectFile)}, {"result", status}});
    return status;
}

void Standin::setSyncMode(const std::int32_t* mode) {
    nlohmann::json value = nullptr;
    // A null pointer changes nothing and is journaled as a null mode.
    if (mode != nullptr) {
        std::lock_guard lock(stateMutex_);
        syncMode_ = *mode;
        value = *mode;
    }
    record({{"call", "SetSyncMode"}, {"mode", value}});
}

std::int32_t Standin::initMeshSyncClient(const char* address, std::int32_t port, std::int32_t timeoutMs,
                                         const char* dccName) {
    const std::int32_t status = config_.nextStatus(StatusSequence::InitMeshSyncClient);
    nlohmann::json entry{
        {"call", "VexaInitMeshSyncClient"}, {"address", narrowArgument(address)}, {"port", port},
        {"timeoutMs", timeoutMs},           {"dccName", narrowArgument(dccName)}, {"result", status}};
    {
        std::lock_guard lock(stateMutex_);
        // The arguments are kept whatever the status, unlike in startLink. The copy has to come
        // before the entry is moved into the journal.
        meshSyncClient_ = entry;
        meshSyncClient_.erase("call");
    }
    record(std::move(entry));
    return status;
}

void Standin::getClientId(char* buffer, std::int32_t capacity) {
    const std::string clientId = config_.current(true)->clientId;
    copyToBuffer(clientId, buffer, capacity);
    record({{"call", "VexaGetCid"}, {"capacity", capacity}, {"result", clientId}});
}

void Standin::getLogDir(char16_t* buffer, std::int32_t capacity) {
    const auto folder = config_.current(true)->logFolder;
    // The renderer keeps its log folder in existence; callers put their own logs there.
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::string folderText = sim::os::utf8Of(folder);
    copyToBuffer(toUtf16(folderText), buffer, capacity);
    record({{"call", "VexaGetLogDir"}, {"capacity", capacity}, {"result", folderText}});
}

void Standin::startPreviewIfWanted() {
    // Only a call that has just started the preview goes on. It does so before taking stateMutex_,
    // so other calls do not wait for the start.
    if (preview_.running() || !preview_.start()) {
        return;
    }
    std::lock_guard lock(stateMutex_);
    // A preview started late would stay empty until the next pass, so it gets the last session in
    // the map that has completed one. If sessions 1 and 2 have passes and 3 has none, it shows 2.
    // Destroyed sessions count as well.
    for (auto session = sessions_.rbegin(); session != sessions_.rend(); ++session) {
        if (session->second.processedPasses > 0) {
            preview_.passCompleted(session->second);
            break;
        }
    }
}

std::string Standin::previewJson() {
    // Asks config_ directly, so the answer does not depend on an earlier pauseBeforeCall on this
    // thread.
    if (config_.callFlags().preview) {
        startPreviewIfWanted();
    }
    return preview_.json();
}

std::string Standin::journalJson() const {
    return journal_.json();
}

std::string Standin::sessionJson(SessionHandle session) const {
    // Held until the text is complete. sessionToJson takes the slots' locks inside it, so the
    // order is state lock first, then slot lock; taking them the other way round elsewhere could
    // deadlock.
    std::lock_guard lock(stateMutex_);
    const auto found = sessions_.find(session);
    // An unknown session gives the text null. In a known one, bytes that are not valid UTF-8 are
    // replaced, as dump would otherwise throw on them.
    return found == sessions_.end()
               ? std::string("null")
               : sessionToJson(found->second).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string Standin::stateJson() {
    // Fetched before either lock is taken: an error reported meanwhile goes through the callback,
    // which locks configErrorMutex_ itself. The error read below then includes it.
    const auto config = config_.current(true);
    nlohmann::json configError;
    {
        std::lock_guard lock(configErrorMutex_);
        configError = lastConfigError_;
    }
    std::lock_guard lock(stateMutex_);
    auto sessions = nlohmann::json::array();
    for (const auto& [handle, state] : sessions_) {
        sessions.push_back({{"session", handle}, {"destroyed", state.destroyed}});
    }
    const auto optionalText = [](const std::optional<std::string>& text) {
        return text ? nlohmann::json(*text) : nlohmann::json(nullptr);
    };
    return nlohmann::json{{"renderPath", optionalText(renderPath_)},
                          {"syncMode", syncMode_ ? nlohmann::json(*syncMode_) : nlohmann::json(nullptr)},
                          {"linkedProjectFile", optionalText(linkedProjectFile_)},
                          {"meshSyncClient", meshSyncClient_},
                          {"sessions", std::move(sessions)},
                          {"faultsDropped", journal_.faultsDropped()},
                          {"config", configToJson(*config)},
                          {"configError", std::move(configError)}}
        .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string Standin::passesJson() const {
    std::lock_guard lock(stateMutex_);
    return passes_.json().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string Standin::faultsJson() const {
    return journal_.faultsJson();
}

bool Standin::setConfigJson(const char* json) {
    // Null is refused before it reaches config_, so the settings stay as they are.
    if (json == nullptr) {
        return false;
    }
    return config_.override(json, nullptr);
}

void Standin::reset() {
    {
        std::lock_guard lock(stateMutex_);
        // Has to come before sessions_.clear(): a slot can outlive its session in its thread's
        // hands and holds only a plain pointer to the session's nodes, which must no longer be
        // used once they are gone.
        for (auto& [handle, session] : sessions_) {
            dropOpenNodes(session); // their threads may still hold them
        }
        sessions_.clear();
        renderPath_.reset();
        syncMode_.reset();
        linkedProjectFile_.reset();
        meshSyncClient_ = nullptr;
        passes_.clear();
    }
    // Cleared after the sessions, or startPreviewIfWanted could hand it an old session again in
    // between.
    preview_.clear();
    journal_.clear();
    {
        std::lock_guard lock(configErrorMutex_);
        lastConfigError_ = nullptr;
    }
    config_.clearOverrides();
    // Comes last, so that an error found while reloading stays in the emptied journal and in
    // lastConfigError_ instead of being wiped.
    config_.reload();
}

void Standin::reloadConfig() {
    config_.reload();
}

} // namespace standin
