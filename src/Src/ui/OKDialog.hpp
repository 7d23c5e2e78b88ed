#pragma once
// The message dialog: a modal dialog built from one of the add-on's message dialog resources (item 1
// the closing button, item 2 the message text, most with an icon as item 3).

#include "DG.hpp"

#include <cstdint>

namespace ui {

class OKDialog : public DG::ModalDialog, public DG::ButtonItemObserver, public DG::CompoundItemObserver {
public:
    explicit OKDialog(std::int16_t dialogId);
    ~OKDialog() override;

    // Replaces the message text (item 2); a text never set shows the resource's stored text.
    void SetMessageText(const GS::UniString& text);

protected:
    void ButtonClicked(const DG::ButtonClickEvent& event) override;

private:
    DG::Button okButton;
    DG::LeftText messageText;
};

} // namespace ui
