// Parsers of the fake services' commands (docs/scenarios.md).

#include "ScenarioParsing.hpp"

namespace sim::parsing {

// Words are read by position, so the optional body is told from the delay by its text. For
// `services update 200 delay 50`, w[3] is "delay", so the body keeps its default and next stays 3.
StepAction parseServices(const Words& w) {
    constexpr const char* usage = "services update STATUS [\"BODY\"] [delay MS]";
    if (w.size() < 3 || w[1] != "update") {
        bad(std::string("usage: ") + usage);
    }
    step::ServicesUpdate update;
    update.status = parseInteger(w[2], "status", 100, 599);
    std::size_t next = 3;
    if (next < w.size() && w[next] != "delay") {
        update.body = w[next++];
    }
    if (next < w.size()) {
        // What is left must be exactly the pair `delay MS`: with a body at w[3], next is 4 and the
        // line must have 6 words.
        if (w[next] != "delay" || next + 2 != w.size()) {
            bad(std::string("usage: ") + usage);
        }
        update.delay = std::chrono::milliseconds(parseInteger(w[next + 1], "delay", 0, 60000));
    }
    return update;
}

StepAction parseExpectRequest(const Words& w) {
    expectCount(w, 1, 2, "expect-request TARGET [\"TEXT\"]");
    // Shares its step type with parseExpectNoRequest; the last field tells the two apart.
    return step::ExpectRequest{w[1], w.size() > 2 ? std::optional<std::string>(w[2]) : std::nullopt, true};
}

StepAction parseExpectNoRequest(const Words& w) {
    expectCount(w, 1, 2, "expect-no-request TARGET [\"TEXT\"]");
    return step::ExpectRequest{w[1], w.size() > 2 ? std::optional<std::string>(w[2]) : std::nullopt, false};
}

StepAction parseExpectOpened(const Words& w) {
    expectCount(w, 1, 1, "expect-opened \"TEXT\"|none");
    if (w[1] == "none") {
        return step::ExpectOpened{};
    }
    return step::ExpectOpened{w[1]};
}

} // namespace sim::parsing
