/*
 * Checks what a scenario expects of the fake services and throws HostError when it does not hold.
 * Both checks first pass the pointer through running(), so a null one ends in an error. Something
 * expected to be there is then waited for, up to kWaitLimit; something expected to be absent is
 * judged at once, on what has been recorded by then. The error texts say what did come.
 */
#include "ServicesChecks.hpp"

#include "sim/HostError.hpp"
#include "sim/TextUtil.hpp"

#include <thread>

namespace sim::services_checks {

namespace {

constexpr std::chrono::milliseconds kWaitLimit{5000};

const FakeServices& running(const FakeServices* services) {
    if (services == nullptr) {
        throw HostError("no fake services run (a \"services update ...\" line starts them)");
    }
    return *services;
}

// Both parts are case-sensitive substring searches: an expected target "/v1" matches "/v1/items"
// and "/api/v1" alike. A key missing from the request counts as an empty string.
bool matches(const nlohmann::json& request, const step::ExpectRequest& check) {
    const std::string target = request.value("target", "");
    const std::string body = request.value("body", "");
    return target.find(check.target) != std::string::npos &&
           (!check.text || body.find(*check.text) != std::string::npos);
}

std::string describe(const step::ExpectRequest& check) {
    return quote(check.target) + (check.text ? " with " + quote(*check.text) : std::string());
}

std::string receivedTargets(const FakeServices& services) {
    std::string out;
    for (const nlohmann::json& request : services.requests()) {
        out += out.empty() ? "" : ", ";
        out += request.value("method", "") + " " + request.value("target", "");
    }
    return out.empty() ? "none" : out;
}

} // namespace

void expectRequest(const FakeServices* services, const step::ExpectRequest& check) {
    const FakeServices& fake = running(services);
    if (check.present) {
        if (!fake.waitForRequest([&](const nlohmann::json& r) { return matches(r, check); }, kWaitLimit)) {
            throw HostError("expected a request to " + describe(check) +
                            "; received: " + receivedTargets(fake));
        }
        return;
    }
    for (const nlohmann::json& request : fake.requests()) {
        if (matches(request, check)) {
            throw HostError("expected no request to " + describe(check) +
                            ", but one came: " + request.dump());
        }
    }
}

void expectOpened(const FakeServices* services, const step::ExpectOpened& check) {
    const FakeServices& fake = running(services);
    // Without a text the check turns round: no address at all may have been opened so far.
    if (!check.text) {
        const auto opened = fake.openedAddresses();
        if (!opened.empty()) {
            throw HostError("expected no web address to be opened, but " + quote(opened.front()) + " was");
        }
        return;
    }
    const auto until = std::chrono::steady_clock::now() + kWaitLimit;
    std::vector<std::string> opened;
    // The list is read at least once before the clock is looked at, and the last reading stays in
    // `opened` for the error text below.
    do {
        opened = fake.openedAddresses();
        for (const std::string& address : opened) {
            if (address.find(*check.text) != std::string::npos) {
                return;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < until);
    throw HostError("expected a web address with " + quote(*check.text) + " to be opened; opened: " +
                    (opened.empty() ? std::string("none") : quote(opened.front())));
}

} // namespace sim::services_checks
