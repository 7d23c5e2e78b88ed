// The module's four entry points, called by the host on its main thread in this order:
// CheckAddOnEnvironment, RegisterAddOnInterface, Initialize and, before unloading, FreeData.
// The host sees results only; no exception leaves an entry point.

#include "HostCalls.hpp"
#include "RS.hpp"
#include "common_utils/analytics.hpp"
#include "renderer/RendererLibrary.hpp"
#include "renderer/RendererLogFolder.hpp"
#include "ui/VexaCPalette.hpp"
#include "update/UpdateCheck.hpp"
#include "update/Version.hpp"
#include "util/Boundary.hpp"
#include "util/Log.hpp"
#include "util/ResourceIds.hpp"
#include "util/logging.hpp"
#include "util/platform.hpp"
#include "vexac/CommandTable.hpp"
#include "vexac/LiveSync.hpp"
#include "vexac/NotificationHandler.hpp"
#include "vexac/UpdateFiles.hpp"

#include <array>
#include <exception>

namespace {

// The add-on type the host receives from this add-on on every start.
constexpr std::int32_t kAddOnTypeCode = 2;

// The analytics channels are keyed by product 1 and the host's name and version.
constexpr int kProductCode = 1;
constexpr const char* kHostMajorVersion = "28";

void startAnalytics() {
    analytics::init(kProductCode, u"Archicad");
    analytics::track_ga("P_ac_launch", {{"dcc_version", kHostMajorVersion},
                                        {"dcc_language", "English"},
                                        {"p_version", update::kCurrentVersion}});
    // The renderer's client id identifies the installation from here on: a zero-filled buffer, the
    // text up to the first NUL.
    std::array<char, 33> cid{};
    renderer::rendererLibrary().VexaGetCid(cid.data(), static_cast<std::int32_t>(cid.size()));
    cid.back() = '\0';
    analytics::start(kProductCode, cid.data(),
                     {{"dcc_version", std::string("archicad_") + kHostMajorVersion},
                      {"platform_type", std::string("synclive")},
                      {"sync_version", std::string(update::kCurrentVersion)},
                      {"if_live", true},
                      {"cid", std::string(cid.data())},
                      {"env", std::string("CN")}});
}

} // namespace

std::int32_t CheckAddOnEnvironment(API_EnvirParams* envir) {
    try {
        if (envir != nullptr) {
            RSGetIndString(&envir->addOnInfo.name, vexac::res::AddOnInfoList, vexac::res::AddOnNameItem,
                           Host::ownResModule());
            RSGetIndString(&envir->addOnInfo.description, vexac::res::AddOnInfoList,
                           vexac::res::AddOnDescriptionItem, Host::ownResModule());
        }
        // A replacement not swapped in at the last quit is discarded, with the copies the last swap kept.
        vexac::removeLeftOverUpdateFiles(platform::executablePath());
    } catch (...) {
        // Logging is not set up yet; the clean-up is best effort anyway.
    }
    return kAddOnTypeCode;
}

GSErrCode RegisterAddOnInterface() {
    try {
        // Asks the update service in the background; the answer is presented later.
        (void)update::checkForUpdate();
    } catch (...) {
        // The check is a service: it never stops the registration.
    }
    try {
        return vexac::registerMenuCommands();
    } catch (...) {
        return APIERR_GENERAL;
    }
}

GSErrCode Initialize() {
    util::initLogging(&renderer::rendererLogFolder);
    VEXA_LOG_TRACE("");
    try {
        // What the update check's reading of the services file found, before the log existed.
        update::logHeldServiceNotes();
    } catch (...) {
    }

    try {
        startAnalytics();
    } catch (...) {
        // Reporting never stops the add-on.
    }

    GSErrCode result = NoError;
    try {
        // What a pass must tell the commands, and the palette's controls, are in place before any
        // command or pass can run.
        vexac::installPassHooks();
        vexac::installPaletteCommands();
        result |= Host::installProjectEventHandler(API_AllNotificationMask, &NotificationHandler);
        result |= vexac::installMenuHandlers();
    } catch (...) {
        VEXA_LOG_CAUGHT(err, "");
        result |= APIERR_GENERAL;
    }

    // "Vexa Toolbar" starts unchecked: the palette is made, refreshed from the menu and shown.
    try {
        ui::TogglePalette();
    } catch (...) {
        VEXA_LOG_CAUGHT(err, "");
    }

    return result;
}

GSErrCode FreeData() {
    VEXA_LOG_TRACE("");
    // Each step runs even when one before it fails. No thread and no renderer session outlives the
    // module; the host forgets its handlers when the module goes, so the module's record of them goes
    // too, and its modes are those of a fresh load.
    VEXA_GUARDED_STEP("unlink", [] { vexac::unlinkRenderer(vexac::UnlinkReason::Unload); });
    // The palette goes now, while the host's dialog toolkit is still there; never by a static destructor
    // after the host has torn the toolkit down.
    VEXA_GUARDED_STEP("destroy the palette", [] { ui::DestroyPalette(); });
    VEXA_GUARDED_STEP("report the statistics", [] { analytics::statistics_report(); });
    // The analytics dispatcher flushes (bounded) and is joined, the update request is aborted and joined.
    VEXA_GUARDED_STEP("stop analytics", [] { analytics::shutdown(); });
    VEXA_GUARDED_STEP("stop the update check", [] { update::stopUpdateCheck(); });
    // Last: the log's flusher thread, which no static destructor may be left to join.
    util::stopLogging();
    return NoError;
}
