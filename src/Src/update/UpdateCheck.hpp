#pragma once
// The update check: one background request per run to the update service, asking whether a newer
// version of the add-on exists. Its answer is built on the request's thread and published once, under
// a lock, in the process-wide UpdateInfo; readers always get a copy.

#include "common_utils/HttpClient.hpp"

#include <atomic>
#include <chrono>
#include <string>

namespace update {

// How long the request may take; a check waiting for it is bounded by this.
inline constexpr std::chrono::milliseconds kUpdateRequestTimeout{2000};

struct UpdateInfo {
    std::string currentVersion;  // the add-on's own version
    std::string latestVersion;   // "latestVersion" of the answer
    std::string downloadAddress; // "address" of the answer
    bool updateAvailable = false;
    long httpStatus = 0; // 0: no answer (yet, or the request failed)
};

// The request body: {"cid":...,"pluginType":"11","version":...}, compact, keys in that order.
std::string updateRequestBody(const std::string& cid, const std::string& version);

// The record an answer gives: the status always; the texts and the flag only for status 200 with code
// 0 (a boolean counts as 0 or 1), "canUpgrade" true and both texts present.
UpdateInfo evaluateUpdateAnswer(const std::string& currentVersion, long status, const std::string& body);

// The request to the update service at `baseAddress` for the renderer's client id `cid`.
http::Request updateRequest(const std::string& baseAddress, const std::string& cid);

// Sends the request and evaluates its answer; transport failures, timeouts and `abort` give status 0.
UpdateInfo fetchUpdateInfo(const http::Request& request, const std::atomic<bool>* abort = nullptr);

// Starts the background request on the first call (the renderer library's client id, the services
// file's update service); later calls start nothing. Returns whether an update is known to exist.
bool checkForUpdate();

// Logs what reading the services file for the request had to report. The request starts when the host
// registers the menus, before Initialize sets up the log, so those records wait for this call, which
// Initialize makes once the log exists.
void logHeldServiceNotes();

// A copy of the record. While the request runs, waits for its answer for at most `waitLimit` (zero:
// not at all). `answered` is set to false when no answer has been published yet.
UpdateInfo currentUpdateInfo(std::chrono::milliseconds waitLimit, bool* answered = nullptr);

// Aborts a request still running and joins its thread. Called before the module unloads.
void stopUpdateCheck();

} // namespace update
