#pragma once
// The floating palette: eight icon controls that run the most used commands with one click. It keeps no
// state of its own: its controls mirror the menu's enabled and checked flags, and every control calls
// the same command handler as its menu item. Main thread only.

#include "ui/PaletteRefresh.hpp"

#include "DG.hpp"
#include "HostAPI.hpp"

#include <cstdint>

namespace ui {

class VexaCPalette : public DG::Palette,
                     public DG::PanelObserver,
                     public DG::ButtonItemObserver,
                     public DG::CompoundItemObserver,
                     public DG::CheckItemObserver,
                     public PaletteView {
public:
    VexaCPalette();
    ~VexaCPalette() override;

    // PaletteView: the controls from the menu's flags.
    void refreshStates() override;
    void refreshEnabling() override;
    void setViewFollowingChecked(bool checked) override;

    // The enabled status of the control that runs `commandId`; other ids are ignored.
    void setEnabledByCommand(std::int16_t commandId, bool enabled);

protected:
    void PanelCloseRequested(const DG::PanelCloseRequestEvent& event, bool* accepted) override;
    void ButtonClicked(const DG::ButtonClickEvent& event) override;
    void CheckItemChanged(const DG::CheckItemChangeEvent& event) override;

private:
    DG::Item* controlOf(std::int16_t commandId);

    DG::IconPushCheck startCheck;
    DG::IconButton syncOnceButton;
    DG::IconPushCheck liveSyncCheck;
    DG::IconPushCheck syncViewCheck;
    DG::IconButton syncCameraButton;
    DG::IconButton syncLightButton;
    DG::IconButton exportButton;
    DG::IconButton settingsButton;
};

// The one palette, created on first use.
VexaCPalette& ThePalette();

// Shows the palette when "Vexa Toolbar" is unchecked (refreshed first), hides it otherwise, and sets the
// check mark to match; returns the host's result of setting the check mark.
GSErrCode TogglePalette();

// Destroys the palette, if one was made. Called before the module unloads, while the host's dialog
// toolkit is still there.
void DestroyPalette();

} // namespace ui
