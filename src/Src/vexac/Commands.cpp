// Settings, About, Help (opens the online help page through the update service's address opener) and
// the Toolbar command. The renderer link's commands are in LinkCommands.cpp, Sync Camera and Sync Light in
// CameraLightCommands.cpp, Export in ExportCommand.cpp.

#include "vexac/Commands.hpp"

#include "common_utils/analytics.hpp"
#include "ui/CheckUpdateDialog.hpp"
#include "ui/Messages.hpp"
#include "ui/SettingDialog.hpp"
#include "ui/VexaCPalette.hpp"
#include "update/UpdateOffer.hpp"
#include "update/UpdatePresentation.hpp"
#include "update/Version.hpp"
#include "util/AddOnFolder.hpp"
#include "util/Log.hpp"
#include "util/ResourceIds.hpp"
#include "util/platform.hpp"

#include "HostCalls.hpp"

#include <filesystem>
#include <system_error>

namespace vexac::commands {

namespace {

// The add-on data folder "VexaC" in the roaming application-data folder, created (one level) when
// missing; true when the add-on may read and write in it.
bool addOnDataFolderUsable() {
    const std::filesystem::path roaming = platform::roamingAppDataFolder();
    if (roaming.empty()) {
        VEXA_LOG_WARN("The roaming application-data folder is unknown.");
        return false;
    }
    const std::filesystem::path folder = util::addOnFolderIn(roaming);
    std::error_code error;
    std::filesystem::create_directory(folder, error);
    if (error) {
        VEXA_LOG_WARN("The add-on data folder could not be created: {}", error.message());
    }
    return platform::canReadAndWrite(folder);
}

} // namespace

GSErrCode settings(const API_MenuParams& params) {
    const GSErrCode result = Host::callCommand("Settings Function", [&params]() -> GSErrCode {
        if (params.menuItemRef.itemIndex == cmd::ItemIndex) {
            if (!addOnDataFolderUsable()) {
                ui::ShowMessage(vexac::msg::settingsFolderDenied);
            } else {
                ui::SettingDialog dialog;
                dialog.Invoke();
            }
        }
        return NoError;
    });
    analytics::track_ga("P_ac_settings");
    return result;
}

GSErrCode help(const API_MenuParams& params) {
    return Host::callCommand("Online Help Function", [&params]() -> GSErrCode {
        if (params.menuItemRef.itemIndex == cmd::ItemIndex) {
            update::openHelpPage();
        }
        return NoError;
    });
}

GSErrCode about(const API_MenuParams& params) {
    return Host::callCommand("AboutVexaC Function", [&params]() -> GSErrCode {
        if (params.menuItemRef.itemIndex == cmd::ItemIndex) {
            ui::ShowAbout(update::kCurrentVersion, [] { update::showUpdateResult(true); });
        }
        return NoError;
    });
}

GSErrCode toolbar(const API_MenuParams& params) {
    return Host::callCommand("Show VexaC Palette Function", [&params]() -> GSErrCode {
        if (params.menuItemRef.itemIndex == cmd::ItemIndex) {
            return ui::TogglePalette();
        }
        return NoError;
    });
}

} // namespace vexac::commands
