/*
 * Binds a button and a text to the dialog resource the caller names, and closes with Accept on a
 * click.
 */
#include "ui/OKDialog.hpp"

#include "HostCalls.hpp"

namespace ui {

namespace {
constexpr std::int16_t kButtonItem = 1;
constexpr std::int16_t kTextItem = 2;
} // namespace

OKDialog::OKDialog(std::int16_t dialogId)
    : DG::ModalDialog(Host::ownResModule(), dialogId, Host::ownResModule()), okButton(*this, kButtonItem),
      messageText(*this, kTextItem) {
    AttachToAllItems(*this);
}

OKDialog::~OKDialog() {
    // Undoes the constructor's attachment while the item members still exist.
    DetachFromAllItems(*this);
}

void OKDialog::SetMessageText(const GS::UniString& text) {
    messageText.SetText(text);
}

void OKDialog::ButtonClicked(const DG::ButtonClickEvent& event) {
    if (event.GetSource() == &okButton) {
        PostCloseRequest(DG::Accept);
    }
}

} // namespace ui
