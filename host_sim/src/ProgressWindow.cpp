/*
 * Plays the host's progress window as a small state machine driven by request(), with its output
 * going to the transcript. Tests prepare it through cancelAfter, which makes a later cancel query
 * answer yes, and whenPhaseStarts, which hooks an action to a phase. Both settings survive
 * Progress_Open, so they can be made before the window exists. One mutex guards the state.
 */
#include "sim/ProgressWindow.hpp"

#include "sim/TextUtil.hpp"

#include <algorithm>

namespace sim {

GSErrCode ProgressWindow::request(std::uint32_t code, const API_ProgressRequest* req) {
    std::unique_lock lock(progressMutex);
    switch (code) {
    case Progress_Open:
        if (req == nullptr) {
            return APIERR_GENERAL;
        }
        open = true;
        title = req->text.ToUtf8();
        phaseCount = req->number;
        phaseNumber = 0;
        phaseText.clear();
        max = current = 0;
        lock.unlock();
        transcript.add(LineKind::Progress,
                       "open " + quote(title) + ", " + std::to_string(req->number) + " phase(s)");
        return NoError;
    case Progress_StartPhase:
        if (req == nullptr) {
            return APIERR_GENERAL;
        }
        {
            ++phaseNumber;
            phaseText = req->text.ToUtf8();
            max = req->number;
            current = 0;
            std::function<void()> action;
            const auto waiting = std::find_if(phaseActions.begin(), phaseActions.end(),
                                              [&](const auto& entry) { return entry.first == phaseText; });
            if (waiting != phaseActions.end()) {
                action = std::move(waiting->second);
                // Removed before it runs, so an action fires once; two actions for the same phase
                // serve two starts of it in turn.
                phaseActions.erase(waiting);
            }
            // The action runs without the lock, so it may call this window's methods, such as
            // cancelAfter.
            lock.unlock();
            transcript.add(LineKind::Progress,
                           "phase " + quote(req->text) + ", maximum " + std::to_string(req->number));
            if (action) {
                action();
            }
            return NoError;
        }
    case Progress_SetValue:
        if (req == nullptr) {
            return APIERR_GENERAL;
        }
        current = req->number;
        drawBar();
        return NoError;
    case Progress_IsCanceled:
        // After cancelAfter(3) two queries answer NoError and the third presses cancel. From then
        // on every query answers APIERR_CANCEL until Progress_Close resets it.
        if (!canceled && cancelCountdown > 0 && --cancelCountdown == 0) {
            canceled = true;
            lock.unlock();
            transcript.add(LineKind::Progress, "cancel pressed");
            return APIERR_CANCEL;
        }
        return canceled ? APIERR_CANCEL : NoError;
    case Progress_Close: {
        const bool wasOpen = open;
        open = false;
        canceled = false;
        lock.unlock();
        transcript.clearStatus();
        transcript.add(LineKind::Progress, wasOpen ? "close" : "close (no window open)");
        return NoError;
    }
    default:
        return APIERR_GENERAL;
    }
}

// Reads the state without locking, so the caller must hold progressMutex.
void ProgressWindow::drawBar() {
    constexpr int width = 30;
    // A maximum of 0 draws an empty bar instead of dividing by zero, and values outside the range
    // are clamped so that neither string length below goes negative. With 1 of 4 the bar has 7
    // marks and 23 spaces (7.5 cut down) and shows 25%.
    const double fraction = max > 0 ? std::clamp(double(current) / double(max), 0.0, 1.0) : 0.0;
    const int filled = int(fraction * width);
    std::string bar = "[progress] [" + std::string(std::size_t(filled), '#') +
                      std::string(std::size_t(width - filled), ' ') + "] " +
                      std::to_string(int(fraction * 100)) + "% " + phaseText;
    transcript.status(bar);
}

void ProgressWindow::cancelAfter(std::int32_t queries) {
    std::lock_guard lock(progressMutex);
    // At least 1, because 0 means that no countdown runs; 0 or less therefore cancels at the next
    // query.
    cancelCountdown = std::max<std::int32_t>(queries, 1);
}

void ProgressWindow::whenPhaseStarts(std::string phase, std::function<void()> action) {
    std::lock_guard lock(progressMutex);
    phaseActions.emplace_back(std::move(phase), std::move(action));
}

// Returns the phases whose actions had not run, in the order they were added, and forgets those
// actions.
std::vector<std::string> ProgressWindow::dropPhaseActions() {
    std::lock_guard lock(progressMutex);
    std::vector<std::string> phases;
    for (const auto& entry : phaseActions) {
        phases.push_back(entry.first);
    }
    phaseActions.clear();
    return phases;
}

bool ProgressWindow::isOpen() const {
    std::lock_guard lock(progressMutex);
    return open;
}

std::int32_t ProgressWindow::value() const {
    std::lock_guard lock(progressMutex);
    return current;
}

std::int32_t ProgressWindow::maximum() const {
    std::lock_guard lock(progressMutex);
    return max;
}

std::string ProgressWindow::phase() const {
    std::lock_guard lock(progressMutex);
    return phaseText;
}

} // namespace sim
