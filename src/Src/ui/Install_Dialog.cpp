#include "ui/Install_Dialog.hpp"

#include "renderer/RendererLibrary.hpp"
#include "ui/Messages.hpp"

#include "HostCalls.hpp"

namespace ui {

namespace {
constexpr std::int16_t kOkItem = 1;
constexpr std::int16_t kTextItem = 2;
constexpr std::int16_t kChooseItem = 3;
} // namespace

Install_Dialog::Install_Dialog(std::int16_t dialogId)
    : DG::ModalDialog(Host::ownResModule(), dialogId, Host::ownResModule()), okButton(*this, kOkItem),
      messageText(*this, kTextItem), chooseButton(*this, kChooseItem) {
    AttachToAllItems(*this);
}

Install_Dialog::~Install_Dialog() {
    DetachFromAllItems(*this);
}

void Install_Dialog::ButtonClicked(const DG::ButtonClickEvent& event) {
    // The OK button answers with Cancel, so Accept can only mean that a folder was set.
    if (event.GetSource() == &okButton) {
        PostCloseRequest(DG::Cancel);
    } else if (event.GetSource() == &chooseButton) {
        chooseFolder();
    }
}

void Install_Dialog::chooseFolder() {
    DG::FolderDialog chooser;
    if (!chooser.Invoke()) {
        return; // the dialog stays open
    }
    const std::u16string folder = chooser.GetFolder().ToFsPath().u16string();
    if (renderer::rendererLibrary().SetVexaRenderPath(folder.c_str())) {
        chosenFolder = folder;
        PostCloseRequest(DG::Accept);
        return;
    }
    ShowMessage(vexac::msg::vexaPathSetError);
}

} // namespace ui
