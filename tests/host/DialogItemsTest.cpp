// Dialog items and their observers: what a click or typing does, and who hears of it.

#include "DialogTestSupport.hpp"

#include <memory>
#include <string>

namespace {

// Records what it hears as "button:<id>" / "check:<id>" and can act during the notification.
class RecordingObserver : public DG::ButtonItemObserver, public DG::CheckItemObserver {
public:
    // The log is not owned, so it must outlive the observer. Several observers can share one log,
    // and its order then shows who heard an event first.
    explicit RecordingObserver(std::string name, std::vector<std::string>* log)
        : name(std::move(name)), log(log) {}
    void ButtonClicked(const DG::ButtonClickEvent& event) override {
        // The id is read before onEvent runs, because the callback may destroy the item that the
        // event points to.
        log->push_back(name + " button:" + std::to_string(event.GetSource()->GetId()));
        if (onEvent) {
            onEvent();
        }
    }
    void CheckItemChanged(const DG::CheckItemChangeEvent& event) override {
        log->push_back(name + " check:" + std::to_string(event.GetSource()->GetId()));
        if (onEvent) {
            onEvent();
        }
    }
    // Runs inside the notification, after the entry is logged. While it is empty, the observer
    // only records.
    std::function<void()> onEvent;

private:
    std::string name;
    std::vector<std::string>* log;
};

// Hears only button clicks.
class ButtonsOnly : public DG::ButtonItemObserver {
public:
    void ButtonClicked(const DG::ButtonClickEvent&) override { ++clicks; }
    int clicks = 0;
};

class DialogItemsTest : public DialogFixture {};

TEST_F(DialogItemsTest, ItemsTakeKindTextAndIconFromTheResource) {
    DG::ModalDialog dialog(module, TestDialogId, module);
    ASSERT_TRUE(dialog.IsValid());
    EXPECT_EQ(dialog.GetTitle().ToUtf8(), "Settings");
    DG::Button save(dialog, 1);
    DG::IconPushCheck check(dialog, 3);
    DG::TextEdit edit(dialog, 4);
    DG::Item stray(dialog, 77); // no such item in the resource: a plain item
    EXPECT_EQ(save.GetKind(), RS::ItemKind::Button);
    EXPECT_EQ(save.GetText().ToUtf8(), "Save");
    EXPECT_EQ(check.GetKind(), RS::ItemKind::IconPushCheck);
    EXPECT_EQ(check.GetIcon(), 32512);
    EXPECT_FALSE(check.IsChecked());
    EXPECT_EQ(edit.GetText().ToUtf8(), "/tmp/textures");
    EXPECT_TRUE(stray.GetText().IsEmpty());
    // The lookup gives back the very object made above, compared by address.
    EXPECT_EQ(dialog.GetItem(77), &stray);
    EXPECT_EQ(dialog.GetItem(2), nullptr); // in the resource, but the add-on made no object for it
    // Six items in the resource and four objects here, yet the expected count is 77: it follows
    // the highest id, so it cannot serve as a number of objects.
    EXPECT_EQ(dialog.GetItemCount(), 77);

    DG::ModalDialog missing(module, 555, module);
    EXPECT_FALSE(missing.IsValid());
    EXPECT_TRUE(missing.GetTitle().IsEmpty());
    DG::Button onMissing(missing, 1);
    EXPECT_TRUE(missing.HostClickItem(1)); // plain items still work without a resource
}

TEST_F(DialogItemsTest, ClicksTogglePushChecksAndNotifyTheMatchingObservers) {
    DG::ModalDialog dialog(module, TestDialogId, module);
    DG::Button save(dialog, 1);
    DG::IconPushCheck check(dialog, 3);
    DG::IconButton browse(dialog, 5);
    DG::LeftText label(dialog, 2);
    std::vector<std::string> log;
    RecordingObserver observer("o", &log);
    ButtonsOnly buttonsOnly;
    // Both observers go on every item, whatever its kind, so the log below shows the toolkit
    // picking the receivers and not the test.
    for (DG::Item* item : dialog.Items()) {
        item->Attach(observer);
        item->Attach(buttonsOnly);
    }

    EXPECT_TRUE(dialog.HostClickItem(3));
    // The check has already toggled when HostClickItem returns. A second click takes it back to
    // unchecked, and both clicks are logged as the same event.
    EXPECT_TRUE(check.IsChecked());
    EXPECT_TRUE(dialog.HostClickItem(3));
    EXPECT_FALSE(check.IsChecked());
    EXPECT_TRUE(dialog.HostClickItem(1));
    EXPECT_TRUE(dialog.HostClickItem(5));
    // True means that an enabled item took the click, not that somebody was told: the log gains no
    // entry for item 2.
    EXPECT_TRUE(dialog.HostClickItem(2)); // a text answers nobody
    EXPECT_EQ(log, (std::vector<std::string>{"o check:3", "o check:3", "o button:1", "o button:5"}));
    // Only the clicks on items 1 and 5 count; the two on the push check go to CheckItemChanged,
    // which this observer lacks.
    EXPECT_EQ(buttonsOnly.clicks, 2);
}

TEST_F(DialogItemsTest, DisabledAndMissingItemsRefuseClicksAndTyping) {
    DG::ModalDialog dialog(module, TestDialogId, module);
    DG::IconPushCheck check(dialog, 3);
    DG::TextEdit edit(dialog, 4);
    DG::LeftText label(dialog, 2);
    std::vector<std::string> log;
    RecordingObserver observer("o", &log);
    check.Attach(observer);

    check.Disable();
    // A refused click must leave no trace: the check keeps its state and the attached observer
    // hears nothing.
    EXPECT_FALSE(dialog.HostClickItem(3));
    EXPECT_FALSE(check.IsChecked());
    EXPECT_FALSE(dialog.HostClickItem(6)); // no object on item 6
    EXPECT_TRUE(log.empty());
    // SetStatus(true) undoes Disable, so the same click is accepted again.
    check.SetStatus(true);
    EXPECT_TRUE(dialog.HostClickItem(3));

    // The two escaped bytes are one UTF-8 letter. The escape ends at the "u" because that is no
    // hex digit; a following letter from a to f would be read into it.
    EXPECT_TRUE(dialog.HostTypeText(4, GS::UniString("/data/B\xC3\xA4ume")));
    EXPECT_EQ(edit.GetText().ToUtf8(), "/data/B\xC3\xA4ume");
    EXPECT_FALSE(dialog.HostTypeText(2, GS::UniString("x"))); // not editable
    EXPECT_EQ(label.GetText().ToUtf8(), "Textures Folder");
    edit.Disable();
    EXPECT_FALSE(dialog.HostTypeText(4, GS::UniString("y")));
    // Id 9 is neither in the resource nor made as an object, and typing there is refused like
    // typing into a disabled field.
    EXPECT_FALSE(dialog.HostTypeText(9, GS::UniString("z")));
    EXPECT_EQ(edit.GetText().ToUtf8(), "/data/B\xC3\xA4ume");
}

TEST_F(DialogItemsTest, ObserversMayDetachOthersOrDestroyTheItemDuringANotification) {
    DG::ModalDialog dialog(module, TestDialogId, module);
    // Held by pointer so that a callback can destroy the button in the middle of its own click.
    auto save = std::make_unique<DG::Button>(dialog, 1);
    std::vector<std::string> log;
    RecordingObserver first("first", &log), second("second", &log), third("third", &log);
    save->Attach(first);
    save->Attach(second);
    save->Attach(third);

    // The second observer is removed while the click is still being delivered. It must be skipped,
    // and the third must not be lost because the list has become shorter.
    first.onEvent = [&] { save->Detach(second); };
    EXPECT_TRUE(dialog.HostClickItem(1));
    EXPECT_EQ(log, (std::vector<std::string>{"first button:1", "third button:1"}));

    log.clear();
    // Here the button dies inside its own notification. Delivery has to stop without touching it
    // again: the third observer is still attached but hears nothing, and the click still counts as
    // handled.
    first.onEvent = [&] { save.reset(); };
    EXPECT_TRUE(dialog.HostClickItem(1));
    EXPECT_EQ(log, (std::vector<std::string>{"first button:1"}));
    // A destroyed item leaves its panel, so the id finds no object and a further click is refused.
    EXPECT_EQ(dialog.GetItem(1), nullptr);
    EXPECT_FALSE(dialog.HostClickItem(1));
}

TEST_F(DialogItemsTest, CompoundObserverAttachesToTheItemsThatExist) {
    struct Compound : DG::CompoundItemObserver, DG::ButtonItemObserver {
        void ButtonClicked(const DG::ButtonClickEvent& event) override {
            clicked.push_back(event.GetSource()->GetId());
        }
        std::vector<std::int16_t> clicked;
    } compound;
    DG::ModalDialog dialog(module, TestDialogId, module);
    DG::Button save(dialog, 1);
    DG::IconButton browse(dialog, 5);
    // Attaching covers the objects present at this moment, here items 1 and 5; it is no standing
    // subscription.
    compound.AttachToAllItems(dialog);
    DG::Button cancel(dialog, 6); // made afterwards: not attached
    dialog.HostClickItem(1);
    dialog.HostClickItem(5);
    dialog.HostClickItem(6);
    EXPECT_EQ(compound.clicked, (std::vector<std::int16_t>{1, 5}));
    compound.DetachFromAllItems(dialog);
    // This click would add a third entry if detaching had missed the button.
    dialog.HostClickItem(1);
    EXPECT_EQ(compound.clicked.size(), 2u);
    EXPECT_TRUE(save.Observers().empty());
}

TEST_F(DialogItemsTest, ItemsOutlivingTheirPanelAreDetachedFromIt) {
    auto dialog = std::make_unique<DG::ModalDialog>(module, TestDialogId, module);
    DG::Button save(*dialog, 1);
    // The panel goes first, against the usual order. The button must drop its pointer, since its
    // own destructor runs later with no panel left to leave.
    dialog.reset();
    EXPECT_EQ(save.GetPanel(), nullptr);
}

} // namespace
