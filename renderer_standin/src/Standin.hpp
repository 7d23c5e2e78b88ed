#pragma once
// The renderer client library stand-in: one process-wide object behind the exported entry points.
// Every call is journaled; session content lives per session; node building is per calling thread;
// passes are followed and calls the real renderer would not take well are journaled as faults.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Journal.hpp"
#include "PassMonitor.hpp"
#include "Preview.hpp"
#include "SessionState.hpp"
#include "SpinMutex.hpp"
#include "StandinConfig.hpp"

namespace standin {

class Standin {
public:
    static Standin& instance();

    // Every entry point waits the configured call delay before it does its work; the settings the call
    // reads are taken here.
    void pauseBeforeCall();

    // The renderer and the link.
    std::int32_t getRenderStatus();
    void getRenderVersion(char16_t* buffer, std::int32_t capacity);
    bool setRenderPath(const char16_t* folder);
    std::int32_t startLink(const char16_t* projectFile);
    void setSyncMode(const std::int32_t* mode);
    std::int32_t initMeshSyncClient(const char* address, std::int32_t port, std::int32_t timeoutMs,
                                    const char* dccName);
    void getClientId(char* buffer, std::int32_t capacity);
    void getLogDir(char16_t* buffer, std::int32_t capacity);

    // Sessions and their content.
    SessionHandle createSession();
    void destroySession(SessionHandle session);
    void disconnect(SessionHandle session);
    void setSceneSettings(SessionHandle session, float unitScale, std::int32_t upAxis, std::int32_t flags);
    void setGenMatInstances(SessionHandle session, bool enable);
    void setModelFilePath(SessionHandle session, const char16_t* projectFile);
    std::int32_t processedSyncConnect(SessionHandle session);
    void sendProcessed(SessionHandle session);
    void addMaterial(SessionHandle session, const char16_t* name, const char16_t* xml);
    void beginNode(const char* call, SessionHandle session, const char16_t* name, const float* matrix,
                   const char16_t* id, bool visible);
    void addTriangles(SessionHandle session, const char16_t* material, std::int32_t triangleCount,
                      const float* positions, const float* normals, const float* uvs,
                      std::int32_t uvComponents);
    void endNode(SessionHandle session);
    void deleteNode(SessionHandle session, const char16_t* node);
    void sendCamera(SessionHandle session, const float* pose, float fov);
    void addScene(SessionHandle session, const char16_t* id, const char16_t* name, const float* pose,
                  float fov);
    void sendScenes(SessionHandle session, const char16_t* projectFile);
    void sendLights(SessionHandle session, const char16_t* projectFile, const char16_t* xml);
    void setExportMode(const char* call, SessionHandle session, bool on);
    void saveToFile(SessionHandle session, const char16_t* path);

    // Inspection (not journaled).
    std::string journalJson() const;
    std::string sessionJson(SessionHandle session) const;
    std::string stateJson();
    std::string passesJson() const;
    std::string faultsJson() const;
    void reset();
    void reloadConfig();
    bool setConfigJson(const char* json);
    // The preview's address and state; starts it when the configuration asks for it.
    std::string previewJson();

private:
    Standin();

    void record(nlohmann::json entry);
    void record(CallRecord& entry);
    // Whether the current call is journaled (a record is built for it only then).
    bool journalingCalls();
    // Whether triangle lists keep their arrays (otherwise only their material and count).
    bool keepingTriangles();
    // Starts the preview (which the configuration in force asks for) when it does not run yet; the newest
    // session with a completed pass is shown at once.
    void startPreviewIfWanted();
    // Journals the faults of a call (after the call's own record).
    void recordFaults(const char* call, const std::vector<Fault>& faults);
    // The live session of that handle, or nullptr (never created, or destroyed). Under the state lock.
    SessionState* liveSessionLocked(SessionHandle session);
    // Under the state lock: the session's nodes still being built are dropped, and their slots (which
    // their threads may still hold) take nothing more.
    void dropOpenNodes(SessionState& state);
    // Under the state lock: the session's open nodes take content as the session now does, and their next
    // nodes find the session's pass (which may have changed) under the state lock.
    void openNodesFollow(SessionState& state);
    // Under the slot's lock: ends the slot's node in the pass log and hands it over for the session's nodes.
    static NodeMap::node_type closeOpenNode(OpenNode& open);
    // Runs `act(slot)` on the calling thread's node in `session`, under the slot's lock: straight from
    // the thread's own slot while the session takes content, otherwise as a content call under the state
    // lock (which gives the fault, if any). Marks the entry when the thread has no open node there.
    template <class Act>
    std::vector<Fault> onOpenNode(const char* call, SessionHandle session, CallRecord& entry, Act&& act);
    // Runs `change(state)` under the state lock when `session` is live; otherwise marks the entry.
    template <class Change> void onSession(SessionHandle session, nlohmann::json& entry, Change&& change) {
        std::lock_guard lock(stateMutex_);
        SessionState* state = liveSessionLocked(session);
        if (state == nullptr) {
            entry["unknownSession"] = true;
            return;
        }
        change(*state);
    }
    // The same for a content call, which the renderer takes only on a connected or exporting session;
    // returns the fault otherwise.
    template <class Change>
    std::vector<Fault> onContent(const char* call, SessionHandle session, CallRecord& entry,
                                 Change&& change) {
        std::lock_guard lock(stateMutex_);
        SessionState* state = liveSessionLocked(session);
        std::vector<Fault> faults;
        if (auto fault = passes_.checkContent(call, session, state)) {
            faults.push_back(std::move(*fault));
        }
        if (state == nullptr) {
            entry.set("unknownSession", true);
            return faults;
        }
        change(*state);
        return faults;
    }

    ConfigSource config_;
    Journal journal_;
    mutable std::mutex configErrorMutex_; // guards lastConfigError_
    nlohmann::json lastConfigError_;      // {file, message} of the last configuration problem, or null
    mutable SpinMutex stateMutex_;        // guards every member below
    std::map<SessionHandle, SessionState> sessions_;
    PassMonitor passes_;
    SessionHandle nextSession_ = 1;
    // The most nodes a session held at the end of a pass: room made at once in new sessions' stores
    // (kept by reset, as a renderer keeps its buffers).
    std::size_t mostNodesHeld_ = 0;
    std::optional<std::string> renderPath_; // the last installation folder accepted
    std::optional<std::int32_t> syncMode_;
    std::optional<std::string> linkedProjectFile_;
    nlohmann::json meshSyncClient_;
    Preview preview_; // last: its server stops before the state it was handed copies of goes
};

// Journal form of float arrays; a null pointer is journaled as null.
nlohmann::json floatsToJson(const float* values, std::size_t count);

} // namespace standin
