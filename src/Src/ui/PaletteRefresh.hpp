#pragma once
// The palette mirrors the menu: after a command, an event or a transfer the add-on asks it to show the
// menu's enabled and checked states again. The palette registers itself here while it exists; without
// one there is nothing to refresh.
//
// The palette lives on the host's main thread. A refresh asked for on another thread is posted to the
// main thread; requests that arrive before it runs are served by that one refresh.

namespace ui {

class PaletteView {
public:
    virtual ~PaletteView();
    // Enabled and checked states of every control from the menu's flags.
    virtual void refreshStates() = 0;
    // Enabled states only.
    virtual void refreshEnabling() = 0;
    // The look of the Sync View control, set directly by view following.
    virtual void setViewFollowingChecked(bool checked) = 0;
};

// The palette that exists now, or nullptr when it goes. Called on the host's main thread, which is
// recorded here as the palette's thread.
void setPaletteView(PaletteView* palette);

// Any thread.
void RefreshPaletteStates();
void RefreshPaletteEnabling();

// Main thread only.
void SetPaletteViewFollowing(bool checked);

} // namespace ui
