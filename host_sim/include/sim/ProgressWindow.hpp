#pragma once
// The host's progress window, shown as transcript lines (open, phases, close) and, on a terminal, as a
// progress bar redrawn in place. A scenario can ask that the N-th next cancel query answers "cancelled";
// from then on every query answers so until the window closes, as the host's Cancel button stays pressed.

#include "HostAPI.hpp"
#include "sim/Transcript.hpp"

#include <cstdint>
#include <mutex>
#include <string>

namespace sim {

class ProgressWindow {
public:
    explicit ProgressWindow(Transcript& transcript) : transcript(transcript) {}

    // One request of the add-on (code Progress_*).
    GSErrCode request(std::uint32_t code, const API_ProgressRequest* request);

    // The `queries`-th next cancel query (1 = the next one) answers APIERR_CANCEL.
    void cancelAfter(std::int32_t queries);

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
};

} // namespace sim
