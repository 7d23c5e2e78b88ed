#pragma once
// The host's progress window, shown as transcript lines (open, phases, close) and, on a terminal, as a
// progress bar redrawn in place. A scenario can ask that the N-th next cancel query answers "cancelled";
// from then on every query answers so until the window closes, as the host's Cancel button stays pressed.

#include "HostAPI.hpp"
#include "sim/Transcript.hpp"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace sim {

class ProgressWindow {
public:
    explicit ProgressWindow(Transcript& transcript) : transcript(transcript) {}

    // One request of the add-on (code Progress_*).
    GSErrCode request(std::uint32_t code, const API_ProgressRequest* request);

    // The `queries`-th next cancel query (1 = the next one) answers APIERR_CANCEL.
    void cancelAfter(std::int32_t queries);

    // Runs `action` once, on the add-on's thread and before its request returns, when the add-on next
    // starts a phase whose text is `phase`: the host's progress window delivers the user's commands and
    // the project's events while the add-on works. Actions for the same phase run in the order given.
    void whenPhaseStarts(std::string phase, std::function<void()> action);
    // The phases whose actions have not run; they are forgotten.
    std::vector<std::string> dropPhaseActions();

    bool isOpen() const;
    std::int32_t value() const;
    std::int32_t maximum() const;
    std::string phase() const;

private:
    void drawBar();

    Transcript& transcript;
    mutable std::mutex progressMutex; // guards everything below
    bool open = false;
    std::string title;
    std::string phaseText;
    std::int32_t phaseCount = 0;
    std::int32_t phaseNumber = 0;
    std::int32_t max = 0;
    std::int32_t current = 0;
    std::int32_t cancelCountdown = 0; // 0: no cancel requested
    bool canceled = false;
    std::vector<std::pair<std::string, std::function<void()>>> phaseActions;
};

} // namespace sim
