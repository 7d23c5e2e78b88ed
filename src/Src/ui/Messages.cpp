#include "ui/Messages.hpp"
#include "util/MessageCatalogue.hpp"

#include "DG.hpp"
#include "ui/OKDialog.hpp"

namespace ui {

namespace {

constexpr std::int16_t kHostAlertType = -3;

void run(OKDialog& dialog) {
    // Invoke is skipped for an invalid dialog, and the result of 1 does not reveal that.
    if (dialog.IsValid()) {
        dialog.Invoke();
    }
}

} // namespace

std::int32_t ShowMessage(std::int16_t dialogId, const GS::UniString& title, const GS::UniString& text) {
    OKDialog dialog(dialogId);
    dialog.SetTitle(title);
    dialog.SetMessageText(text);
    run(dialog);
    return 1;
}

std::int32_t ShowMessage(const vexac::Message& message) {
    return ShowMessage(message.dialogId, GS::UniString(message.title), GS::UniString(message.text));
}

// SetTitle is not called here, which is what leaves the stored title in place.
std::int32_t ShowMessageText(std::int16_t dialogId, const GS::UniString& text) {
    OKDialog dialog(dialogId);
    dialog.SetMessageText(text);
    run(dialog);
    return 1;
}

void ShowHostAlert(const GS::UniString& title, const GS::UniString& text) {
    DGAlert(kHostAlertType, title, text, GS::UniString(), GS::UniString(vexac::text::hostAlertButton),
            GS::UniString(), GS::UniString());
}

void ShowHostAlert(const vexac::Alert& alert) {
    ShowHostAlert(GS::UniString(alert.title), GS::UniString(alert.text));
}

} // namespace ui
