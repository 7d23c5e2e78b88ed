#pragma once
// The floating palette: icon controls that run the most used commands with one click. It keeps no state
// of its own: its controls mirror the menu's enabled and checked flags, and every control runs its
// command the way the menu item does. Which controls there are, and what runs a command, the commands'
// table tells it (setPaletteCommands) before the palette is first made. Main thread only.

#include "ui/PaletteRefresh.hpp"

#include "DG.hpp"
#include "HostAPI.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace ui {

struct PaletteControl {
    enum class Kind { Button, Check };
    std::int16_t item;      // the palette dialog's item
    std::int16_t commandId; // the command it runs
    Kind kind;
    bool enablingOnly = false;     // the states refresh leaves it alone; only the enabling refresh sets it
    void (*beforeRun)() = nullptr; // the palette's own report, before the command runs
};

struct PaletteCommands {
    std::vector<PaletteControl> controls;
    void (*run)(std::int16_t commandId) = nullptr; // runs a command as its menu item does
};

// What the palette shows and runs; set before the palette is first made.
void setPaletteCommands(PaletteCommands commands);

class VexaCPalette : public DG::Palette,
                     public DG::PanelObserver,
                     public DG::ButtonItemObserver,
                     public DG::CompoundItemObserver,
                     public DG::CheckItemObserver,
                     public PaletteView {
public:
    explicit VexaCPalette(const PaletteCommands& commands);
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
    struct Control {
        PaletteControl spec;
        std::unique_ptr<DG::Item> item;
        DG::PushCheck* check = nullptr; // the item, for a check control
    };

    Control* controlOf(std::int16_t commandId);
    // Runs the command of the control of this kind that sent the event.
    void runControlOf(const DG::Item* source, PaletteControl::Kind kind);

    void (*run)(std::int16_t commandId);
    std::vector<Control> controls;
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
