#include "ui/VexaCPalette.hpp"

#include "util/MenuFlags.hpp"
#include "util/ResourceIds.hpp"

#include "HostCalls.hpp"

#include <memory>
#include <string>
#include <utility>

namespace ui {

namespace {

namespace cmd = vexac::cmd;

const GS::Guid& paletteGuid() {
    static const GS::Guid guid(std::string_view("B69AED05-3C9F-5246-8598-3C5A4013FD45"));
    return guid;
}

PaletteCommands& commandsSlot() {
    static PaletteCommands commands; // main thread only; set before the palette is made
    return commands;
}

std::unique_ptr<VexaCPalette>& paletteSlot() {
    static std::unique_ptr<VexaCPalette> palette; // main thread only; emptied before the module unloads
    return palette;
}

bool menuEnabled(std::int16_t commandId) {
    bool enabled = false;
    // The null last argument leaves out the checked flag, which plain buttons have no use for.
    vexac::GetCommandFlags(commandId, cmd::ItemIndex, &enabled, nullptr);
    return enabled;
}

} // namespace

void setPaletteCommands(PaletteCommands commands) {
    commandsSlot() = std::move(commands);
}

VexaCPalette::VexaCPalette(const PaletteCommands& commands)
    : DG::Palette(Host::ownResModule(), vexac::dlg::Palette, Host::ownResModule(), paletteGuid()),
      run(commands.run) {
    controls.reserve(commands.controls.size());
    for (const PaletteControl& spec : commands.controls) {
        Control control{spec, nullptr, nullptr};
        if (spec.kind == PaletteControl::Kind::Check) {
            auto check = std::make_unique<DG::IconPushCheck>(*this, spec.item);
            control.check = check.get();
            control.item = std::move(check);
        } else {
            control.item = std::make_unique<DG::IconButton>(*this, spec.item);
        }
        controls.push_back(std::move(control));
    }
    Attach(static_cast<DG::PanelObserver&>(*this));
    AttachToAllItems(*this);
    BeginEventProcessing();
    setPaletteView(this);
}

VexaCPalette::~VexaCPalette() {
    // Unregistering comes first, so a refresh task still waiting finds no palette rather than one
    // being taken apart.
    setPaletteView(nullptr);
    EndEventProcessing();
    Detach(static_cast<DG::PanelObserver&>(*this));
    DetachFromAllItems(*this);
}

VexaCPalette::Control* VexaCPalette::controlOf(std::int16_t commandId) {
    for (Control& control : controls) {
        if (control.spec.commandId == commandId) {
            return &control;
        }
    }
    return nullptr;
}

void VexaCPalette::setEnabledByCommand(std::int16_t commandId, bool enabled) {
    if (Control* control = controlOf(commandId); control != nullptr) {
        control->item->SetStatus(enabled);
    }
}

void VexaCPalette::refreshStates() {
    for (Control& control : controls) {
        if (control.spec.enablingOnly) {
            continue;
        }
        bool enabled = false;
        bool checked = false;
        vexac::GetCommandFlags(control.spec.commandId, cmd::ItemIndex, &enabled, &checked);
        if (control.check != nullptr) {
            control.check->SetState(checked);
        }
        control.item->SetStatus(enabled);
    }
}

void VexaCPalette::refreshEnabling() {
    for (Control& control : controls) {
        control.item->SetStatus(menuEnabled(control.spec.commandId));
    }
}

void VexaCPalette::setViewFollowingChecked(bool checked) {
    if (Control* control = controlOf(cmd::SyncView); control != nullptr && control->check != nullptr) {
        control->check->SetState(checked);
    }
}

// Closing only hides the palette, so the next toggle shows the same object again. The toolbar's
// check mark must be cleared too: if it stayed set, the next TogglePalette would take the palette
// for shown and hide it once more.
void VexaCPalette::PanelCloseRequested(const DG::PanelCloseRequestEvent& /*event*/, bool* accepted) {
    Hide();
    vexac::SetCommandChecked(cmd::Toolbar, cmd::ItemIndex, false);
    *accepted = true;
}

void VexaCPalette::runControlOf(const DG::Item* source, PaletteControl::Kind kind) {
    for (const Control& control : controls) {
        if (control.item.get() == source && control.spec.kind == kind) {
            if (control.spec.beforeRun != nullptr) {
                control.spec.beforeRun();
            }
            if (run != nullptr) {
                run(control.spec.commandId);
            }
            return;
        }
    }
}

void VexaCPalette::ButtonClicked(const DG::ButtonClickEvent& event) {
    runControlOf(event.GetSource(), PaletteControl::Kind::Button);
}

void VexaCPalette::CheckItemChanged(const DG::CheckItemChangeEvent& event) {
    runControlOf(event.GetSource(), PaletteControl::Kind::Check);
}

VexaCPalette& ThePalette() {
    std::unique_ptr<VexaCPalette>& palette = paletteSlot();
    if (!palette) {
        palette = std::make_unique<VexaCPalette>(commandsSlot());
    }
    return *palette;
}

GSErrCode TogglePalette() {
    // Read before anything changes, because it decides both the action and the final mark: true
    // leads to Hide and false, false leads to Show and true.
    const bool wasShown = vexac::IsCommandChecked(cmd::Toolbar);
    VexaCPalette& palette = ThePalette();
    if (wasShown) {
        palette.Hide();
    } else {
        palette.refreshStates();
        palette.Show(-32768);
    }
    return vexac::SetCommandChecked(cmd::Toolbar, cmd::ItemIndex, !wasShown);
}

void DestroyPalette() {
    // Does nothing on an empty slot. Otherwise the destructor unregisters the palette, and a later
    // ThePalette call would build a new one.
    paletteSlot().reset();
}

} // namespace ui
