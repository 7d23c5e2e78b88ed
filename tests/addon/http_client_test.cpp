// The services' HTTP client against servers of the test's own on 127.0.0.1: it contacts http(s) only,
// never follows a redirect, refuses a certificate nobody vouches for, caps the answer and ends at its
// timeout.

#include "common_utils/HttpClient.hpp"
#include "loopback_server.hpp"
#include "shell_test_support.hpp"
#include "support/TempFolder.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Builds the small JSON POST that the cases share. The 5000 ms default is for cases that are not
// about time; the timeout case passes 300 instead. The answer limit is left at the request's own
// default, so a case about size sets maxAnswerBytes on the returned request.
http::Request postTo(const std::string& url, long timeoutMs = 5000) {
    http::Request request;
    request.url = url;
    request.headers = {{"Content-Type", "application/json"}};
    request.body = "{}";
    request.timeoutMs = timeoutMs;
    return request;
}

// Counts the requests that reach the server.
struct Counter {
    // httplib runs handlers on threads of its own while the test reads the count from the test
    // thread, so both sides take this lock.
    std::mutex mutex;
    int requests = 0;
    void count() {
        std::lock_guard lock(mutex);
        ++requests;
    }
    int seen() {
        std::lock_guard lock(mutex);
        return requests;
    }
};

TEST(HttpClient, ContactsHttpAndHttpsAddressesOnly) {
    shelltest::LoopbackServer server;
    Counter counter;
    // The pattern matches whatever path is posted to, so a refused address that did get through
    // would raise the count instead of ending unseen in a 404.
    server.handlers().Post(".*", [&](const httplib::Request&, httplib::Response& response) {
        counter.count();
        response.set_content("{}", "application/json");
    });
    server.start();
    const std::string hostAndPort = server.address().substr(std::string("http://").size());

    const http::Response plain = http::post(postTo(server.address() + "/x"));
    EXPECT_EQ(plain.status, 200);
    EXPECT_EQ(plain.body, "{}");
    EXPECT_EQ(http::post(postTo("HTTP://" + hostAndPort + "/x")).status, 200); // schemes ignore case
    // The check after the refusals compares with this 2, so the test stops here if the baseline is
    // wrong.
    ASSERT_EQ(counter.seen(), 2);

    // Besides foreign schemes the list has an address without a scheme, one with an empty host,
    // and one whose scheme is allowed but whose path holds a raw space.
    const std::vector<std::string> refused{"ftp://" + hostAndPort + "/x", "file:///etc/passwd",
                                           "gopher://" + hostAndPort,     "dict://" + hostAndPort,
                                           "telnet://" + hostAndPort,     hostAndPort + "/x",
                                           "http:///etc/passwd",          "http://" + hostAndPort + "/a b"};
    for (const std::string& url : refused) {
        const http::Response response = http::post(postTo(url));
        // Status 0 stands for "no HTTP answer"; the reason is then in error, and the body stays
        // empty.
        EXPECT_EQ(response.status, 0) << url;
        EXPECT_TRUE(response.body.empty()) << url;
        EXPECT_FALSE(response.error.empty()) << url;
    }
    EXPECT_EQ(counter.seen(), 2);
}

TEST(HttpClient, ARedirectIsTheAnswerAndIsNotFollowed) {
    shelltest::LoopbackServer server;
    Counter followed;
    server.handlers().Post("/moved", [](const httplib::Request&, httplib::Response& response) {
        response.status = 307; // keeps the method, so a follower would POST again
        // The target is on the same server, so a client that followed the redirect would land in
        // the counting handler below.
        response.set_header("Location", "/target");
    });
    server.handlers().Post("/target", [&](const httplib::Request&, httplib::Response& response) {
        followed.count();
        response.set_content("{}", "application/json");
    });
    server.start();
    const http::Response response = http::post(postTo(server.address() + "/moved"));
    EXPECT_EQ(response.status, 307);
    EXPECT_EQ(followed.seen(), 0);
}

TEST(HttpClient, AnswersAreCappedAtTheRequestsLimit) {
    shelltest::LoopbackServer server;
    // The number in the path is the length of the body: /bytes/65536 answers with 65536
    // characters.
    server.handlers().Post(
        R"(/bytes/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content(std::string(std::stoul(request.matches[1].str()), 'x'), "text/plain");
        });
    server.start();
    // The limit is inclusive: 65536 bytes pass whole, 65537 are refused.
    constexpr std::size_t kCap = 64 * 1024;
    http::Request atCap = postTo(server.address() + "/bytes/" + std::to_string(kCap));
    atCap.maxAnswerBytes = kCap;
    const http::Response whole = http::post(atCap);
    EXPECT_EQ(whole.status, 200);
    EXPECT_EQ(whole.body.size(), kCap);

    http::Request pastCap = postTo(server.address() + "/bytes/" + std::to_string(kCap + 1));
    pastCap.maxAnswerBytes = kCap;
    const http::Response refused = http::post(pastCap);
    // The server did answer 200, but an answer past the limit is reported as a failure, without
    // the first 65536 bytes, so a caller cannot take a cut body for a whole one.
    EXPECT_EQ(refused.status, 0);
    EXPECT_TRUE(refused.body.empty());
    EXPECT_EQ(refused.error, "answer too large");

    // 8 MiB is 128 times the limit: a far larger answer must fail in the same way as one a single
    // byte over.
    http::Request large = postTo(server.address() + "/bytes/" + std::to_string(8 * 1024 * 1024));
    large.maxAnswerBytes = kCap;
    EXPECT_EQ(http::post(large).status, 0);
}

// The server would hold its answer for a minute; the request gives up at its own timeout (the test's
// time limit would end a client that waited).
TEST(HttpClient, ARequestEndsAtItsTimeout) {
    shelltest::LoopbackServer server;
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    server.handlers().Post("/slow", [&](const httplib::Request&, httplib::Response& response) {
        std::unique_lock lock(mutex);
        // The predicate makes the wait end at once if release is already set, and keeps a spurious
        // wakeup from answering early.
        released.wait_for(lock, 60s, [&] { return release; });
        response.set_content("{}", "application/json");
    });
    server.start();
    const http::Response response = http::post(postTo(server.address() + "/slow", 300));
    {
        // The flag is set under the handler's mutex before the notify; without it the handler
        // would stay in its wait for up to 60 seconds after the client has gone.
        std::lock_guard lock(mutex);
        release = true;
    }
    released.notify_all();
    EXPECT_EQ(response.status, 0);
    EXPECT_TRUE(response.body.empty());
    EXPECT_FALSE(response.error.empty());
}

// A TLS server whose certificate was made here, signed by itself: the client refuses it, while a client
// that does not verify talks to the same server.
TEST(HttpClient, ASelfSignedCertificateIsRefused) {
    test_support::TempFolder folder("tls");
    const std::string key = (folder.path() / "key.pem").string();
    const std::string certificate = (folder.path() / "certificate.pem").string();
    const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
                             "-addext subjectAltName=IP:127.0.0.1 -keyout '" +
                             key + "' -out '" + certificate + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(make.c_str()), 0) << "openssl could not make a certificate";

    shelltest::LoopbackServer server(certificate, key);
    Counter counter;
    server.handlers().Post("/x", [&](const httplib::Request&, httplib::Response& response) {
        counter.count();
        response.set_content("{}", "application/json");
    });
    server.start();

    const http::Response response = http::post(postTo(server.address("https") + "/x"));
    EXPECT_EQ(response.status, 0);
    EXPECT_FALSE(response.error.empty());
    // The handshake fails before the POST is sent, so the handler has seen nothing.
    EXPECT_EQ(counter.seen(), 0);

    // This second client shows that the server works, so the refusal above came from verification.
    // The port is cut after the last colon, because the scheme has a colon too.
    httplib::SSLClient trusting("127.0.0.1",
                                std::stoi(server.address().substr(server.address().rfind(':') + 1)));
    trusting.enable_server_certificate_verification(false);
    const auto answer = trusting.Post("/x", "{}", "application/json");
    // The result holds no response when the transfer failed, so it is tested before it is
    // dereferenced.
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(counter.seen(), 1);
}

} // namespace
