#pragma once
// The palette mirrors the menu: after a command, an event or a transfer the add-on asks it to show the
// menu's enabled and checked states again. The palette registers itself here while it exists; without
// one there is nothing to refresh. Main thread only.

namespace ui {

class PaletteView {
public:
    virtual ~PaletteView();
    // Enabled and checked states of every control from the menu's flags.
    virtual void refreshStates() = 0;
    // Enabled states only.
    virtual void refreshEnabling() = 0;
};

// The palette shown now, or nullptr when it goes.
void setPaletteView(PaletteView* palette);

void RefreshPaletteStates();
void RefreshPaletteEnabling();

} // namespace ui
