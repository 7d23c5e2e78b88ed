#pragma once
// A small HTTP client over libcurl for the add-on's services: POST only, http and https only, TLS
// peers verified, redirects never followed, the answer's size capped and every request bounded by its
// own timeout. Thread-safe: each call uses its own handle.

#include <atomic>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace http {

struct Request {
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    long timeoutMs = 1000;
    std::size_t maxAnswerBytes = 64 * 1024;
};

struct Response {
    long status = 0;   // 0: no answer (transport failure, timeout, refused address, aborted)
    std::string body;  // empty unless an answer arrived within the size cap
    std::string error; // why there is no answer; never holds the address
};

// True for an address the client will contact: http:// or https:// followed by a host.
bool isServiceAddress(const std::string& url);

// Sends `request` and waits for the answer, the timeout or `abort` (checked while the transfer runs).
Response post(const Request& request, const std::atomic<bool>* abort = nullptr);

} // namespace http
