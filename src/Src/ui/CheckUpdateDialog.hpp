#pragma once
// The About dialog: the add-on's version and a button that asks the update service. The dialog acts on
// nothing by itself: its owner gives it a click callback and its texts. The update offer uses the same
// dialog.

#include "DG.hpp"

#include <functional>
#include <string>

namespace ui {

class CheckUpdateDialog : public DG::ModalDialog,
                          public DG::ButtonItemObserver,
                          public DG::CompoundItemObserver {
public:
    using ClickCallback = std::function<void(CheckUpdateDialog& dialog, const DG::ButtonClickEvent& event)>;

    CheckUpdateDialog();
    ~CheckUpdateDialog() override;

    void SetInfoText(const GS::UniString& text) { infoText.SetText(text); }
    void SetButtonText(const GS::UniString& text) { checkButton.SetText(text); }
    void SetClickCallback(ClickCallback callback) { clickCallback = std::move(callback); }

protected:
    void ButtonClicked(const DG::ButtonClickEvent& event) override;

private:
    DG::Button checkButton;
    DG::Button cancelButton;
    DG::LeftText infoText;
    DG::IconItem banner;
    ClickCallback clickCallback;
};

// Shows the About dialog for the add-on's current version; "Check Update" calls `checkForUpdate` (which
// asks the update service) once the dialog is closing.
void ShowAbout(const std::string& currentVersion, const std::function<void()>& checkForUpdate);

} // namespace ui
