#include "ui/SettingDialog.hpp"

#include "ui/Messages.hpp"
#include "util/ResourceIds.hpp"
#include "util/setting_mgr.hpp"

#include "HostCalls.hpp"

namespace ui {

namespace {
constexpr std::int16_t kLabelItem = 1;
constexpr std::int16_t kFolderItem = 2;
constexpr std::int16_t kBrowseItem = 3;
constexpr std::int16_t kSaveItem = 4;
constexpr std::int16_t kCancelItem = 5;
} // namespace

SettingDialog::SettingDialog()
    : DG::ModalDialog(Host::ownResModule(), vexac::dlg::Settings, Host::ownResModule()),
      folderLabel(*this, kLabelItem), folderEdit(*this, kFolderItem), browseButton(*this, kBrowseItem),
      saveButton(*this, kSaveItem), cancelButton(*this, kCancelItem) {
    AttachToAllItems(*this);
    folderEdit.SetText(GS::UniString::FromUtf8(SettingMgr::getTextureFolder()));
}

SettingDialog::~SettingDialog() {
    DetachFromAllItems(*this);
}

void SettingDialog::ButtonClicked(const DG::ButtonClickEvent& event) {
    const DG::Item* source = event.GetSource();
    if (source == &browseButton) {
        browse();
    } else if (source == &saveButton) {
        save();
    } else if (source == &cancelButton) {
        PostCloseRequest(DG::Cancel);
    }
}

void SettingDialog::browse() {
    DG::FolderDialog chooser;
    if (!chooser.Invoke()) {
        return; // a cancelled chooser changes nothing
    }
    GS::UniString path;
    if (chooser.GetFolder().ToPath(&path) == NoError) {
        folderEdit.SetText(path);
    }
}

void SettingDialog::save() {
    // The folder is stored as typed: an empty or missing folder is the user's choice.
    if (!SettingMgr::setTextureFolder(folderEdit.GetText().ToUtf8())) {
        // Nothing is lost: the dialog stays open with the text the user gave.
        ShowMessage(vexac::msg::settingsFolderDenied);
        return;
    }
    PostCloseRequest(DG::Accept);
}

} // namespace ui
