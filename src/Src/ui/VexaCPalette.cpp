/*
 * Connects a floating palette's controls to the add-on's commands and keeps their look in step
 * with the menu's flags. A click arrives in ButtonClicked or CheckItemChanged, which picks the
 * command by comparing the event's source with the member controls and runs it through runCommand.
 * In the other direction, the refresh methods read the flags and write them into the controls. One
 * palette object sits in a static slot: ThePalette fills it, TogglePalette shows or hides it, and
 * DestroyPalette empties it.
 */
#include "ui/VexaCPalette.hpp"

#include "common_utils/analytics.hpp"
#include "util/Log.hpp"
#include "vexac/CommandState.hpp"
#include "vexac/Commands.hpp"
#include "vexac/ResourceIds.hpp"

#include "HostCalls.hpp"

#include <exception>
#include <memory>
#include <string>

namespace ui {

namespace {

namespace cmd = vexac::cmd;

// The constructor binds each control by these numbers, so they must match the items of the
// palette's dialog resource.
constexpr std::int16_t kStartItem = 1;
constexpr std::int16_t kSyncOnceItem = 2;
constexpr std::int16_t kLiveSyncItem = 3;
constexpr std::int16_t kSyncViewItem = 4;
constexpr std::int16_t kSyncCameraItem = 5;
constexpr std::int16_t kSyncLightItem = 6;
constexpr std::int16_t kExportItem = 7;
constexpr std::int16_t kSettingsItem = 8;

const GS::Guid& paletteGuid() {
    static const GS::Guid guid(std::string_view("B69AED05-3C9F-5246-8598-3C5A4013FD45"));
    return guid;
}

std::unique_ptr<VexaCPalette>& paletteSlot() {
    static std::unique_ptr<VexaCPalette> palette; // main thread only; emptied before the module unloads
    return palette;
}

using Command = GSErrCode (*)(const API_MenuParams&);

// A control runs its command as the menu does, with item index 1; nothing escapes to the host.
void runCommand(Command command, std::int16_t commandId) {
    API_MenuParams params{};
    params.menuItemRef.itemIndex = cmd::ItemIndex;
    try {
        // The handler is called directly through its pointer, and its return code is dropped;
        // commandId serves only the log lines.
        command(params);
    } catch (const std::exception& e) {
        VEXA_LOG_ERROR("palette command {}: {}", commandId, e.what());
    } catch (...) {
        VEXA_LOG_ERROR("palette command {}: Unkown exception.", commandId);
    }
}

bool menuEnabled(std::int16_t commandId) {
    bool enabled = false;
    // The null last argument leaves out the checked flag, which plain buttons have no use for.
    vexac::GetCommandFlags(commandId, cmd::ItemIndex, &enabled, nullptr);
    return enabled;
}

} // namespace

VexaCPalette::VexaCPalette()
    : DG::Palette(Host::ownResModule(), vexac::dlg::Palette, Host::ownResModule(), paletteGuid()),
      startCheck(*this, kStartItem), syncOnceButton(*this, kSyncOnceItem),
      liveSyncCheck(*this, kLiveSyncItem), syncViewCheck(*this, kSyncViewItem),
      syncCameraButton(*this, kSyncCameraItem), syncLightButton(*this, kSyncLightItem),
      exportButton(*this, kExportItem), settingsButton(*this, kSettingsItem) {
    Attach(static_cast<DG::PanelObserver&>(*this));
    AttachToAllItems(*this);
    BeginEventProcessing();
    // Registration comes last, so a refresh cannot reach the palette before its controls are
    // attached and event processing has begun.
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

// Maps a command to its control. The result is nullptr for a command without one, such as
// cmd::Toolbar, so callers must check it.
DG::Item* VexaCPalette::controlOf(std::int16_t commandId) {
    switch (commandId) {
    case cmd::StartVexaRender:
        return &startCheck;
    case cmd::SyncOnce:
        return &syncOnceButton;
    case cmd::LiveSync:
        return &liveSyncCheck;
    case cmd::SyncView:
        return &syncViewCheck;
    case cmd::SyncCamera:
        return &syncCameraButton;
    case cmd::SyncLight:
        return &syncLightButton;
    case cmd::Export:
        return &exportButton;
    case cmd::Settings:
        return &settingsButton;
    default:
        return nullptr;
    }
}

void VexaCPalette::setEnabledByCommand(std::int16_t commandId, bool enabled) {
    if (DG::Item* control = controlOf(commandId); control != nullptr) {
        control->SetStatus(enabled);
    }
}

void VexaCPalette::refreshStates() {
    const std::pair<std::int16_t, DG::PushCheck*> checks[] = {{cmd::SyncView, &syncViewCheck},
                                                              {cmd::StartVexaRender, &startCheck},
                                                              {cmd::LiveSync, &liveSyncCheck}};
    // The three check controls take both flags from a single call; the plain buttons below need
    // only the enabled one.
    for (const auto& [commandId, check] : checks) {
        bool enabled = false;
        bool checked = false;
        vexac::GetCommandFlags(commandId, cmd::ItemIndex, &enabled, &checked);
        check->SetState(checked);
        check->SetStatus(enabled);
    }
    // The Settings button is left alone here.
    for (const std::int16_t commandId : {cmd::Export, cmd::SyncOnce, cmd::SyncCamera, cmd::SyncLight}) {
        setEnabledByCommand(commandId, menuEnabled(commandId));
    }
}

// Covers all eight controls, Settings included, and leaves the check marks as they are.
void VexaCPalette::refreshEnabling() {
    for (const std::int16_t commandId : {cmd::StartVexaRender, cmd::SyncOnce, cmd::LiveSync, cmd::SyncView,
                                         cmd::SyncCamera, cmd::SyncLight, cmd::Export, cmd::Settings}) {
        setEnabledByCommand(commandId, menuEnabled(commandId));
    }
}

void VexaCPalette::setViewFollowingChecked(bool checked) {
    syncViewCheck.SetState(checked);
}

// Closing only hides the palette, so the next toggle shows the same object again. The toolbar's
// check mark must be cleared too: if it stayed set, the next TogglePalette would take the palette
// for shown and hide it once more.
void VexaCPalette::PanelCloseRequested(const DG::PanelCloseRequestEvent& /*event*/, bool* accepted) {
    Hide();
    vexac::SetCommandChecked(cmd::Toolbar, cmd::ItemIndex, false);
    *accepted = true;
}

void VexaCPalette::ButtonClicked(const DG::ButtonClickEvent& event) {
    const DG::Item* source = event.GetSource();
    if (source == &syncOnceButton) {
        runCommand(&vexac::commands::syncOnce, cmd::SyncOnce);
    } else if (source == &syncCameraButton) {
        runCommand(&vexac::commands::syncCamera, cmd::SyncCamera);
    } else if (source == &syncLightButton) {
        runCommand(&vexac::commands::syncLight, cmd::SyncLight);
    } else if (source == &exportButton) {
        // The palette reports its export before the command runs, also when the user then cancels.
        analytics::track("S_export", {{"group", std::string("0")}, {"if_select", false}});
        runCommand(&vexac::commands::exportPackage, cmd::Export);
    } else if (source == &settingsButton) {
        runCommand(&vexac::commands::settings, cmd::Settings);
    }
}

// The command runs whichever way the check changed, and the new state is not passed on to it.
void VexaCPalette::CheckItemChanged(const DG::CheckItemChangeEvent& event) {
    const DG::Item* source = event.GetSource();
    if (source == &startCheck) {
        runCommand(&vexac::commands::startVexaRender, cmd::StartVexaRender);
    }
    if (source == &syncViewCheck) {
        runCommand(&vexac::commands::syncView, cmd::SyncView);
    }
    if (source == &liveSyncCheck) {
        runCommand(&vexac::commands::liveSync, cmd::LiveSync);
    }
}

VexaCPalette& ThePalette() {
    std::unique_ptr<VexaCPalette>& palette = paletteSlot();
    if (!palette) {
        // The constructor registers the new palette for refreshes, so the first call here also
        // makes refresh requests take effect.
        palette = std::make_unique<VexaCPalette>();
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
