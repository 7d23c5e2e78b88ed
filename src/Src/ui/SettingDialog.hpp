#pragma once
// The settings dialog: the folder for exported textures, browsed to or typed, saved into the settings
// store. The folder is stored as the user gives it; only a failure to store it keeps the dialog open.

#include "DG.hpp"

namespace ui {

class SettingDialog : public DG::ModalDialog,
                      public DG::ButtonItemObserver,
                      public DG::CompoundItemObserver,
                      public DG::CheckItemObserver {
public:
    SettingDialog();
    ~SettingDialog() override;

protected:
    void ButtonClicked(const DG::ButtonClickEvent& event) override;
    void CheckItemChanged(const DG::CheckItemChangeEvent& /*event*/) override {}

private:
    void browse();
    void save();

    DG::LeftText folderLabel;
    DG::TextEdit folderEdit;
    DG::IconButton browseButton;
    DG::Button saveButton;
    DG::Button cancelButton;
};

} // namespace ui
