#include "ui/CheckUpdateDialog.hpp"
#include "util/MessageCatalogue.hpp"

#include "util/ResourceIds.hpp"

#include "HostCalls.hpp"

namespace ui {

namespace {
constexpr std::int16_t kCheckItem = 1;
constexpr std::int16_t kCancelItem = 2;
constexpr std::int16_t kInfoItem = 3;
constexpr std::int16_t kBannerItem = 4;
} // namespace

CheckUpdateDialog::CheckUpdateDialog()
    : DG::ModalDialog(Host::ownResModule(), vexac::dlg::About, Host::ownResModule()),
      checkButton(*this, kCheckItem), cancelButton(*this, kCancelItem), infoText(*this, kInfoItem),
      banner(*this, kBannerItem) {
    SetTitle(vexac::text::aboutTitle);
    AttachToAllItems(*this);
}

CheckUpdateDialog::~CheckUpdateDialog() {
    DetachFromAllItems(*this);
}

void CheckUpdateDialog::ButtonClicked(const DG::ButtonClickEvent& event) {
    // With no callback set, clicks do nothing; calling an empty std::function would throw.
    if (clickCallback) {
        clickCallback(*this, event);
    }
}

void ShowAbout(const std::string& currentVersion, const std::function<void()>& checkForUpdate) {
    CheckUpdateDialog dialog;
    dialog.SetClickCallback([&checkForUpdate](CheckUpdateDialog& about, const DG::ButtonClickEvent& event) {
        const DG::Item* source = event.GetSource();
        if (source == nullptr) {
            return;
        }
        if (source->GetId() == kCheckItem) {
            about.PostCloseRequest(DG::Accept);
            // The explicit check presents its outcome while the About dialog is closing.
            checkForUpdate();
        } else if (source->GetId() == kCancelItem) {
            about.PostCloseRequest(DG::Cancel);
        }
    });
    dialog.SetInfoText(
        GS::UniString::FromUtf8(std::string(vexac::text::currentVersionLabel) + currentVersion));
    dialog.SetButtonText(vexac::text::checkUpdateButton);
    dialog.Invoke();
}

} // namespace ui
