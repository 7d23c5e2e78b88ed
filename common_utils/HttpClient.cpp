#include "common_utils/HttpClient.hpp"

#include "util/platform.hpp"

#include <curl/curl.h>

#include <memory>

namespace http {

namespace {

// Whether a transfer may end while its name lookup still runs. libcurl looks names up on a thread of
// its own, which waits in the system's resolver as long as the name server settings say (5 s and more
// when the name server drops queries); neither the timeout nor the abort cuts that wait, and a
// transfer that ends meanwhile waits for the thread in curl_easy_perform and curl_easy_cleanup.
// Quick exit leaves the thread to finish alone, running libcurl's code: libcurl is kept loaded for the
// rest of the process so that the code is still there when the lookup ends after the module has gone.
// Where it cannot be kept, transfers wait for their lookups.
bool leavesLookupsBehind() {
    // Never torn down: the process may still have transfers of other users of the library.
    static const bool quickExit = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return platform::keepLibraryLoaded(reinterpret_cast<const void*>(&curl_easy_init));
    }();
    return quickExit;
}

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

struct Transfer {
    std::string answer;
    std::size_t maxAnswerBytes = 0;
    bool tooLarge = false;
    const std::atomic<bool>* abort = nullptr;
};

// libcurl takes a return value other than the number of bytes offered as a failure. An answer of
// exactly maxAnswerBytes is still accepted.
std::size_t collectAnswer(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    if (transfer->answer.size() + bytes > transfer->maxAnswerBytes) {
        transfer->tooLarge = true;
        return 0; // ends the transfer with a write error
    }
    transfer->answer.append(data, bytes);
    return bytes;
}

// A non-zero result makes libcurl end the transfer. The flag is read on each call, so another
// thread can set it midway.
int checkAbort(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* transfer = static_cast<const Transfer*>(user);
    return transfer->abort != nullptr && transfer->abort->load() ? 1 : 0;
}

bool startsWithIgnoringCase(const std::string& text, const char* prefix) {
    std::size_t i = 0;
    for (; prefix[i] != '\0'; ++i) {
        if (i >= text.size()) {
            return false;
        }
        char c = text[i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != prefix[i]) {
            return false;
        }
    }
    return true;
}

} // namespace

bool isServiceAddress(const std::string& url) {
    std::size_t hostStart = 0;
    if (startsWithIgnoringCase(url, "https://")) {
        hostStart = 8;
    } else if (startsWithIgnoringCase(url, "http://")) {
        hostStart = 7;
    } else {
        return false;
    }
    for (const char c : url) {
        // Refuses control characters, spaces and DEL anywhere in the address. The unsigned cast
        // lets bytes from 0x80 up pass, which a signed char would make negative.
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) {
            return false;
        }
    }
    return hostStart < url.size() && url[hostStart] != '/';
}

Response post(const Request& request, const std::atomic<bool>* abort) {
    Response response;
    if (!isServiceAddress(request.url)) {
        response.error = "not an http(s) address";
        return response;
    }
    const bool quickExit = leavesLookupsBehind();
    const std::unique_ptr<CURL, EasyDeleter> handle(curl_easy_init());
    if (!handle) {
        response.error = "no transfer handle";
        return response;
    }
    std::unique_ptr<curl_slist, ListDeleter> headers;
    for (const auto& [name, value] : request.headers) {
        curl_slist* extended = curl_slist_append(headers.get(), (name + ": " + value).c_str());
        if (extended == nullptr) {
            response.error = "out of memory";
            return response;
        }
        (void)headers.release();
        headers.reset(extended);
    }
    Transfer transfer;
    transfer.maxAnswerBytes = request.maxAnswerBytes;
    transfer.abort = abort;

    CURL* curl = handle.get();
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L); // timeouts without signals: we run on worker threads
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, request.timeoutMs > 0 ? request.timeoutMs : 1L);
    curl_easy_setopt(curl, CURLOPT_QUICK_EXIT, quickExit ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &collectAnswer);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &checkAbort);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);

    const CURLcode result = curl_easy_perform(curl);
    if (result != CURLE_OK) {
        response.error = transfer.tooLarge ? "answer too large" : curl_easy_strerror(result);
        return response;
    }
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
    response.body = std::move(transfer.answer);
    return response;
}

} // namespace http
