/*
 * Passes refresh requests to the registered palette view: directly on the palette's thread,
 * through a posted task from others. Waiting requests are bits in one atomic mask, which the task
 * empties when it runs.
 */
#include "ui/PaletteRefresh.hpp"

#include "util/Log.hpp"

#include "HostCalls.hpp"

#include <atomic>
#include <cstdint>
#include <thread>

namespace ui {

namespace {

// Bits of the request mask: both together give 1 | 2 = 3, and refreshNow then does both refreshes.
constexpr std::uint32_t kStates = 1;
constexpr std::uint32_t kEnabling = 2;

std::atomic<PaletteView*> currentPalette{nullptr};
std::atomic<std::thread::id> paletteThread{};
// The refreshes asked for off the main thread and not yet carried out; non-zero while one task is posted.
std::atomic<std::uint32_t> pendingRefreshes{0};

bool onPaletteThread() {
    return std::this_thread::get_id() == paletteThread.load();
}

void refreshNow(std::uint32_t what) {
    PaletteView* palette = currentPalette.load();
    if (palette == nullptr) {
        return;
    }
    if ((what & kStates) != 0) {
        palette->refreshStates();
    }
    if ((what & kEnabling) != 0) {
        palette->refreshEnabling();
    }
}

void runPendingRefreshes() {
    // Taking and clearing the mask in one step means a later request sees zero and posts a new
    // task.
    refreshNow(pendingRefreshes.exchange(0));
}

void request(std::uint32_t what) {
    if (currentPalette.load() == nullptr) {
        return;
    }
    if (onPaletteThread()) {
        refreshNow(what);
        return;
    }
    // The first request posts the task; later ones join it until it runs.
    if (pendingRefreshes.fetch_or(what) != 0) {
        return;
    }
    if (Host::postToMainThread(&runPendingRefreshes) != NoError) {
        // A mask left non-zero would keep later requests from ever posting again.
        pendingRefreshes.store(0);
        VEXA_LOG_WARN("The palette refresh could not be handed to the host's main thread.");
    }
}

} // namespace

PaletteView::~PaletteView() = default;

void setPaletteView(PaletteView* palette) {
    if (palette != nullptr) {
        // Stored before the pointer, so a thread that sees the palette also sees its thread id.
        paletteThread.store(std::this_thread::get_id());
    }
    currentPalette.store(palette);
}

void RefreshPaletteStates() {
    request(kStates);
}

void RefreshPaletteEnabling() {
    request(kEnabling);
}

void SetPaletteViewFollowing(bool checked) {
    if (PaletteView* palette = currentPalette.load(); palette != nullptr) {
        palette->setViewFollowingChecked(checked);
    }
}

} // namespace ui
