#pragma once
// Runs a scenario on a Host, step by step, on the host's main thread. After every step the host runs
// its main-thread tasks; a step fails when its action or its check fails, or when the host wrote an
// error line while the step ran. The run stops at the first failed step.

#include "sim/FakeServices.hpp"
#include "sim/Host.hpp"
#include "sim/Scenario.hpp"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace sim {

struct ScenarioResult {
    bool passed = true;
    int failedLine = 0;  // 0 when passed, or when the failure belongs to the end of the script
    std::string message; // why it failed
    std::size_t stepsRun = 0;
};

class ScenarioRunner {
public:
    explicit ScenarioRunner(Host& host) : host(host) {}

    ScenarioResult run(const Scenario& scenario);
    // The fake services the service commands and checks act on (none: they fail).
    void setServices(FakeServices* fakeServices) { services = fakeServices; }

private:
    // Carries out one step; throws HostError (or another exception) when it fails.
    void execute(const Step& step);
    // The work a during-... step hands to the host: `inner`, run from an event loop inside the add-on's
    // call; its failure becomes an error line that fails the step that is running.
    std::function<void()> fromEventLoop(int line, std::string when, std::shared_ptr<const Step> inner);

    Host& host;
    FakeServices* services = nullptr;
    std::size_t dialogCursor = 0; // records before this index have been matched by expect-dialog
    std::size_t alertCursor = 0;  // the same for expect-alert
    std::size_t passCursor = 0;   // renderer passes before this index have been checked by expect-pass
};

} // namespace sim
