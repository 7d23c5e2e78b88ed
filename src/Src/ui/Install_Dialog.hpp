#pragma once
// The renderer-path dialog: asks for the renderer's installation folder when the renderer cannot be
// started from its known place. "Choose" offers the picked folder to the renderer library, which decides
// whether it is an installation; "OK" gives up.

#include "DG.hpp"

#include <cstdint>
#include <string>

namespace ui {

class Install_Dialog : public DG::ModalDialog,
                       public DG::ButtonItemObserver,
                       public DG::CompoundItemObserver {
public:
    explicit Install_Dialog(std::int16_t dialogId);
    ~Install_Dialog() override;

    // The folder the library accepted; valid after the dialog ended with the accept response.
    std::u16string GetChosenFolder() const { return chosenFolder; }

protected:
    void ButtonClicked(const DG::ButtonClickEvent& event) override;

private:
    void chooseFolder();

    DG::Button okButton;
    DG::LeftText messageText;
    DG::Button chooseButton;
    std::u16string chosenFolder;
};

} // namespace ui
