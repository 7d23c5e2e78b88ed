#pragma once
// Every text the add-on shows that its resources do not hold: the messages, by dialog id, with the title
// and text shown, and the titles, buttons and progress texts of its windows. Callers pass these instead
// of writing the texts again; misspellings are the ones the user has always seen.

#include "util/ResourceIds.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace vexac {

struct Message {
    std::int16_t dialogId;
    std::string_view title;
    std::string_view text;
};

struct Alert {
    std::string_view title;
    std::string_view text;
};

namespace msg {

inline constexpr Message rendererInactive{dlg::ConnectError, "Vexa inactive",
                                          "Vexa Render has not been started."};
inline constexpr Message notSaved{dlg::NotSaved, "Not Save", "Document not saved."};
inline constexpr Message noCamera{dlg::NotSaved, "Vexa inactive", "no camera"};
inline constexpr Message noLight{dlg::NotSaved, "Vexa inactive", "no light"};
inline constexpr Message settingsFolderDenied{
    dlg::SettingsDenied, "Denied Read/Write Permisson",
    "Please reopen ARCHICAD with administrative privileges or use default texture path."};
inline constexpr Message exportFolderDenied{
    dlg::ExportDenied, "Denied Read/Write Permisson",
    "Please reopen ARCHICAD with administrative privileges or reset vxa to a non-administrative folder."};
inline constexpr Message not3DWindow{dlg::Not3DWindow, "Not a 3D window.",
                                     "Please change to 3D window and retry."};
inline constexpr Message emptyFileName{dlg::Fail, "Fail", "file name can not be empty!"};
inline constexpr Message exportFailed{dlg::Fail, "Error", "Fail to export model!"};
inline constexpr Message vexaPathSetError{
    dlg::VexaPathSetError, "Vexa Path Set Error",
    "Please select the installation folder of Vexa Render or retry after "
    "update Vexa Render to the lastest version."};

// Texts of the 32611 messages of the renderer start and of a transfer's connection.
inline constexpr std::string_view installNewestText = "Please install the newest Vexa render.";
inline constexpr std::string_view retryAfterRenderingText =
    "Please retry after exit rendering mode\nor finish the rendering within Vexa Render.";
inline constexpr std::string_view disconnectedText = "Sync process disconnected.";
inline constexpr std::string_view updatingText = "Vexa Render is updating.";
// "Unknown error, please email " immediately followed by the support address.
inline std::string unknownErrorText(std::string_view supportEmail) {
    return std::string("Unknown error, please email ").append(supportEmail);
}

// Titles of the 32611 messages whose texts the renderer start and the transfer choose; a connection
// failure of a transfer keeps the stored title ("Connect Error", ShowMessageText).
inline constexpr std::string_view startErrorTitle = "Vexa Start Error";

// "This is already the newest version:" immediately followed by the current version.
inline constexpr std::int16_t newestVersionDialog = dlg::NewestVersion;
inline constexpr std::string_view newestVersionTitle = "Notice";
inline std::string newestVersionText(std::string_view version) {
    return std::string("This is already the newest version:").append(version);
}

// "Network error." immediately followed by the HTTP status code (0 without an answer).
inline constexpr std::int16_t networkErrorDialog = dlg::NetworkError;
inline constexpr std::string_view networkErrorTitle = "Error";
inline std::string networkErrorText(long statusCode) {
    return std::string("Network error.").append(std::to_string(statusCode));
}

inline constexpr Alert rendererTooOld{"Notice", "The current version of Vexa Render does not support Orbanta "
                                                "plugin, please upgrade to version 2.7 and above."};
inline constexpr Alert exportSucceeded{"Notice", "Export .vxa file successfully."};

} // namespace msg

// Titles, buttons and labels of the add-on's windows, and the progress window's texts.
namespace text {

inline constexpr std::string_view aboutTitle = "About Vexa Sync";
inline constexpr std::string_view currentVersionLabel = "Current Vexa Sync Version: ";
inline constexpr std::string_view checkUpdateButton = "Check Update";
inline constexpr std::string_view updateOfferTitle = "CheckUpdate";
inline constexpr std::string_view newestVersionLabel = "Newest Vexa Sync Version Available: ";
inline constexpr std::string_view updateNowButton = "Update Now";
inline constexpr std::string_view updateLaterButton = "Update Later";
inline constexpr std::string_view webAddressRefused = "The web address cannot be opened.";
inline constexpr std::string_view exportFileDialogTitle = "Export as ...";
inline constexpr std::string_view hostAlertButton = "OK";
inline constexpr std::string_view rendererPathTitle = "Set Vexa Path";

inline constexpr std::string_view exportProgressTitle = "Export VXA";
inline constexpr std::string_view exportingMeshPhase = "Exporting Mesh...";
inline constexpr std::string_view exportingMaterialsPhase = "Exporting Materials...";
inline constexpr std::string_view almostDonePhase = "Almost done...";
inline constexpr std::string_view syncProgressTitle = "Sending data to Vexa Render...";
inline constexpr std::string_view createMaterialsPhase = "create materials";
inline constexpr std::string_view deleteElementsPhase = "delete elements";

} // namespace text

} // namespace vexac
