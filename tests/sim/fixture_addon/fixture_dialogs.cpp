// The fixture's dialogs: a message, a text edit, a dialog whose button never closes it, and a palette.

#include "fixture.hpp"

#include "DG.hpp"

#include <memory>

namespace fixture {

namespace {

// Shows three modal dialogs and one palette and records what the user did with them. Each class
// ties its controls to numbered items of a dialog resource and attaches itself as observer of all
// of them in its constructor. While a modal dialog's Invoke runs, clicks arrive in ButtonClicked,
// and a close request there ends Invoke with accept or cancel for the opening function to report.
// The modal dialogs live on the stack for one call, whereas the palette stays in a file-level
// pointer from the first showPalette until destroyPalette.
class MessageDialog : public DG::ModalDialog, public DG::ButtonItemObserver, public DG::CompoundItemObserver {
public:
    MessageDialog() : DG::ModalDialog(Host::ownResModule(), MessageDialogId, Host::ownResModule()) {
        AttachToAllItems(*this);
    }
    // Detaching in the destructor body matters: the item members are still alive here and are
    // destroyed right after it.
    ~MessageDialog() override { DetachFromAllItems(*this); }
    void SetMessage(const GS::UniString& text) { message.SetText(text); }

    void ButtonClicked(const DG::ButtonClickEvent& event) override {
        // The event's source is compared by address with the member, so a click on another item
        // would leave the dialog open.
        if (event.GetSource() == &ok) {
            PostCloseRequest(DG::Accept);
        }
    }

private:
    DG::Button ok{*this, 1};
    DG::LeftText message{*this, 2};
};

class EditDialog : public DG::ModalDialog, public DG::ButtonItemObserver, public DG::CompoundItemObserver {
public:
    EditDialog() : DG::ModalDialog(Host::ownResModule(), EditDialogId, Host::ownResModule()) {
        AttachToAllItems(*this);
    }
    ~EditDialog() override { DetachFromAllItems(*this); }
    // editText calls this after Invoke has returned, which relies on the dialog object, and its
    // edit item with it, still being in scope.
    std::string Text() const { return edit.GetText().ToUtf8(); }

    void ButtonClicked(const DG::ButtonClickEvent& event) override {
        if (event.GetSource() == &ok) {
            PostCloseRequest(DG::Accept);
        } else if (event.GetSource() == &cancel) {
            PostCloseRequest(DG::Cancel);
        }
    }

private:
    DG::LeftText prompt{*this, 1};
    DG::TextEdit edit{*this, 2};
    DG::Button ok{*this, 3};
    DG::Button cancel{*this, 4};
};

// Its only button counts clicks and never closes the dialog.
class StuckDialog : public DG::ModalDialog, public DG::ButtonItemObserver, public DG::CompoundItemObserver {
public:
    StuckDialog() : DG::ModalDialog(Host::ownResModule(), StuckDialogId, Host::ownResModule()) {
        AttachToAllItems(*this);
    }
    ~StuckDialog() override { DetachFromAllItems(*this); }
    // No close request is posted here, so Invoke returns only when the dialog is ended by other
    // means. The count is public so that stuckDialog can read it afterwards.
    void ButtonClicked(const DG::ButtonClickEvent&) override { ++clicks; }
    int clicks = 0;

private:
    DG::Button again{*this, 1};
};

class FixturePalette : public DG::Palette,
                       public DG::PanelObserver,
                       public DG::ButtonItemObserver,
                       public DG::CheckItemObserver,
                       public DG::CompoundItemObserver {
public:
    FixturePalette()
        : DG::Palette(Host::ownResModule(), PaletteId, Host::ownResModule(),
                      GS::Guid(std::string_view("5A1E77E0-0000-4000-8000-000000000001"))) {
        // The class has several observer bases; the cast states that the panel one is meant.
        Attach(static_cast<DG::PanelObserver&>(*this));
        AttachToAllItems(*this);
        // Event processing starts once the observers are attached, and the destructor undoes the
        // steps in reverse order.
        BeginEventProcessing();
    }
    ~FixturePalette() override {
        EndEventProcessing();
        DetachFromAllItems(*this);
        Detach(static_cast<DG::PanelObserver&>(*this));
    }

    void ButtonClicked(const DG::ButtonClickEvent& event) override {
        if (event.GetSource() == &report) {
            journal("palette report");
        }
    }
    void CheckItemChanged(const DG::CheckItemChangeEvent& event) override {
        if (event.GetSource() == &check) {
            journal(std::string("palette check ") + (check.IsChecked() ? "on" : "off"));
        }
    }
    void PanelCloseRequested(const DG::PanelCloseRequestEvent&, bool* accepted) override {
        // Closing only hides the palette. The object and its attachments survive, so a later
        // showPalette brings the same one back.
        Hide();
        journal("palette closed");
        *accepted = true;
    }

private:
    DG::IconButton report{*this, 1};
    DG::IconPushCheck check{*this, 2};
};

} // namespace

GSErrCode showMessage() {
    MessageDialog dialog;
    dialog.SetTitle("Fixture Message");
    dialog.SetMessage("Hello from the fixture");
    const bool accepted = dialog.Invoke();
    journal(std::string("message ") + (accepted ? "accepted" : "cancelled"));
    return NoError;
}

GSErrCode editText() {
    EditDialog dialog;
    const bool accepted = dialog.Invoke();
    // The text is shown after a cancel too: typing "abc" and cancelling gives "text: abc,
    // cancelled".
    DGAlert(-3, "Edited",
            GS::UniString("text: " + dialog.Text() + ", " + (accepted ? "accepted" : "cancelled")), "", "OK");
    return NoError;
}

GSErrCode stuckDialog() {
    StuckDialog dialog;
    dialog.Invoke();
    journal("stuck clicks " + std::to_string(dialog.clicks));
    return NoError;
}

namespace {
std::unique_ptr<FixturePalette> fixturePalette; // made at Initialize, gone at FreeData
} // namespace

void showPalette() {
    // Only the first call, or one after destroyPalette, builds a palette; other calls show the
    // existing one.
    if (!fixturePalette) {
        fixturePalette = std::make_unique<FixturePalette>();
    }
    fixturePalette->Show();
}

void destroyPalette() {
    // Resetting an empty pointer does nothing, so this may run when no palette was made.
    fixturePalette.reset();
}

} // namespace fixture
