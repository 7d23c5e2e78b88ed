#include "update/UpdatePresentation.hpp"

#include "common_utils/analytics.hpp"
#include "common_utils/services.hpp"
#include "ui/CheckUpdateDialog.hpp"
#include "ui/Messages.hpp"
#include "update/UpdateOffer.hpp"
#include "update/Version.hpp"
#include "util/Log.hpp"
#include "util/MessageCatalogue.hpp"
#include "util/ResourceIds.hpp"
#include "util/platform.hpp"

#include <fmt/format.h>

namespace update {

namespace {

constexpr std::int16_t kUpdateNowItem = 1;
constexpr std::int16_t kUpdateLaterItem = 2;

void reportChoice(const char* gaEvent, const char* operation, const UpdateInfo& info) {
    analytics::track_ga(gaEvent,
                        {{"current_version", kCurrentVersion}, {"latest_version", info.latestVersion}});
    analytics::track("S_management", {{"operation", std::string(operation)}});
}

void showOffer(const UpdateInfo& info) {
    ui::CheckUpdateDialog dialog;
    dialog.SetTitle(vexac::text::updateOfferTitle);
    dialog.SetInfoText(
        GS::UniString::FromUtf8(fmt::format("{}{}\n{}{}", vexac::text::newestVersionLabel, info.latestVersion,
                                            vexac::text::currentVersionLabel, info.currentVersion)));
    dialog.SetButtonText(vexac::text::updateNowButton);
    if (DG::Item* later = dialog.GetItem(kUpdateLaterItem)) {
        later->SetText(vexac::text::updateLaterButton);
    }
    dialog.SetClickCallback([info](ui::CheckUpdateDialog& offer, const DG::ButtonClickEvent& event) {
        const DG::Item* source = event.GetSource();
        if (source == nullptr) {
            return;
        }
        if (source->GetId() == kUpdateNowItem) {
            offer.PostCloseRequest(DG::Accept);
            reportChoice("P_ac_update_download", "upgrade", info);
            openServiceAddress(info.downloadAddress);
        } else if (source->GetId() == kUpdateLaterItem) {
            offer.PostCloseRequest(DG::Cancel);
            // The server's reports expect the two spaces.
            reportChoice("P_ac_update_remind_later", "uninstall  cancel", info);
        }
    });
    dialog.Invoke();
}

bool presentCheck(bool explicitCheck) {
    bool answered = false;
    // The user asked: wait for a request still running (bounded by its own timeout). The automatic
    // presentation never waits: it shows nothing now and comes back at the next Start.
    const auto waitLimit =
        explicitCheck ? kUpdateRequestTimeout + std::chrono::milliseconds(500) : std::chrono::milliseconds(0);
    // An explicit check waits up to 2000 + 500 = 2500 ms, so a request that uses its full timeout
    // still has time to publish its result.
    const UpdateInfo info = currentUpdateInfo(waitLimit, &answered);
    // An explicit check goes on without an answer: the record then still has status 0, and the
    // user sees the network error.
    if (!answered && !explicitCheck) {
        return false;
    }
    showUpdateResult(explicitCheck, info);
    return true;
}

} // namespace

void showUpdateResult(bool explicitRequest, const UpdateInfo& info) {
    if (info.httpStatus != 200) {
        ui::ShowMessage(vexac::msg::networkErrorDialog,
                        GS::UniString::FromUtf8(std::string(vexac::msg::networkErrorTitle)),
                        GS::UniString::FromUtf8(vexac::msg::networkErrorText(info.httpStatus)));
    } else if (info.updateAvailable) {
        showOffer(info);
    } else if (explicitRequest) {
        ui::ShowMessage(vexac::msg::newestVersionDialog,
                        GS::UniString::FromUtf8(std::string(vexac::msg::newestVersionTitle)),
                        GS::UniString::FromUtf8(vexac::msg::newestVersionText(info.currentVersion)));
    }
}

bool openServiceAddress(const std::string& url) {
    if (url.size() > kMaxWebAddressLength || !platform::isWebAddress(url)) {
        VEXA_LOG_WARN("refused to open a web address ({} characters): not an http(s) address or too long",
                      url.size());
        ui::ShowMessage(vexac::msg::networkErrorDialog,
                        GS::UniString::FromUtf8(std::string(vexac::msg::networkErrorTitle)),
                        GS::UniString::FromUtf8(vexac::text::webAddressRefused));
        return false;
    }
    if (!platform::openWebAddress(url)) {
        VEXA_LOG_WARN("the browser could not be started");
        return false;
    }
    return true;
}

void openHelpPage() {
    // The result can be dropped, since openServiceAddress reports its failures itself.
    openServiceAddress(services::load().helpPage);
}

void setUpdatePresenterOnce() {
    // The initializer of a static local runs once, even with concurrent callers, so later calls do
    // not overwrite a presenter set in between.
    static const bool registered = [] {
        setUpdatePresenter(&presentCheck);
        return true;
    }();
    (void)registered;
}

} // namespace update
