// Running dialogs through the host's user interface: modal runs, palettes, choosers and alerts.

#include "DialogTestSupport.hpp"

namespace {

// The settings-like dialog the add-on would build: Save accepts, Cancel cancels.
class SaveCancelDialog : public DG::ModalDialog,
                         public DG::ButtonItemObserver,
                         public DG::CompoundItemObserver {
public:
    // Members are built before the constructor body runs, so all three items exist when the
    // observer is attached to them.
    explicit SaveCancelDialog(GSResModule module) : DG::ModalDialog(module, TestDialogId, module) {
        AttachToAllItems(*this);
    }
    // The body runs before the members are destroyed, so the items are still there to be detached
    // from.
    ~SaveCancelDialog() override { DetachFromAllItems(*this); }

    void ButtonClicked(const DG::ButtonClickEvent& event) override {
        // Items are told apart by address. The close request only records a response; the dialog
        // goes on running until the host's RunModal returns.
        if (event.GetSource() == &save) {
            PostCloseRequest(DG::Accept);
        } else if (event.GetSource() == &cancel) {
            PostCloseRequest(DG::Cancel);
        }
    }

    // Passing *this is possible here because the ModalDialog base is complete before the members
    // are built. The ids must match the positions in the test resource.
    DG::Button save{*this, 1};
    DG::TextEdit folder{*this, 4};
    DG::Button cancel{*this, 6};
};

class DialogRunTest : public DialogFixture {};

TEST_F(DialogRunTest, ModalRunEndsWithTheResponseOfTheCloseRequest) {
    // Each script plays the user for one run. Only Save leads to true; "hostGivesUp" posts no
    // request at all, and Invoke must still come back with false.
    const struct {
        const char* name;
        std::function<void(DG::ModalDialog&)> script;
        bool accepted;
    } cases[] = {
        {"save", [](DG::ModalDialog& d) { d.HostClickItem(1); }, true},
        {"cancel", [](DG::ModalDialog& d) { d.HostClickItem(6); }, false},
        {"closeBox", [](DG::ModalDialog& d) { d.HostCloseBox(); }, false},
        {"hostGivesUp", [](DG::ModalDialog&) {}, false},
        {"typeThenSave",
         [](DG::ModalDialog& d) {
             // Typing before the click checks that an edit neither ends the run nor changes its
             // response.
             d.HostTypeText(4, GS::UniString("/srv/tex"));
             d.HostClickItem(1);
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui.script = [&](DG::ModalDialog& d) {
            c.script(d);
            // Checked after the script has clicked: a posted close request must not end the run
            // from within the click.
            EXPECT_TRUE(d.IsRunning());
        };
        SaveCancelDialog dialog(module);
        EXPECT_EQ(dialog.Invoke(), c.accepted);
        EXPECT_FALSE(dialog.IsRunning());
    }
    // Five cases with one run each. The interface belongs to the fixture, so its counter adds up
    // over the loop.
    EXPECT_EQ(ui.modalRuns, 5);
    EXPECT_TRUE(ui.runningSeen);
}

TEST_F(DialogRunTest, ADialogRunsAgainAfterAnEarlierRun) {
    SaveCancelDialog dialog(module);
    ui.script = [](DG::ModalDialog& d) { d.HostClickItem(6); };
    EXPECT_FALSE(dialog.Invoke());
    // The first run left a Cancel response behind. The second must start afresh, or it would
    // return false despite the click on Save.
    ui.script = [](DG::ModalDialog& d) { d.HostClickItem(1); };
    EXPECT_TRUE(dialog.Invoke());
    EXPECT_EQ(dialog.GetResponse(), DG::Accept);
}

TEST_F(DialogRunTest, WithoutUserInterfaceOrResourceNothingIsShown) {
    DG::ModalDialog missing(module, 555, module);
    EXPECT_FALSE(missing.Invoke());
    EXPECT_EQ(ui.modalRuns, 0);

    // The interface object still exists and is only uninstalled, so its counter can prove that it
    // was not called.
    DG::SetHostUI(nullptr);
    // This dialog has its resource, so the false result can come only from the absent interface.
    SaveCancelDialog dialog(module);
    EXPECT_FALSE(dialog.Invoke());
    EXPECT_EQ(ui.modalRuns, 0);
    DG::FileDialog file(DG::FileDialog::Save);
    EXPECT_FALSE(file.Invoke());
    DG::FolderDialog folder;
    EXPECT_FALSE(folder.Invoke());
    // The scripted interface would answer 1 by default, so 0 shows that no host gave this answer.
    EXPECT_EQ(DGAlert(-3, "Notice", "text", "", "OK"), 0);
}

// The add-on's palette: hides itself when the close box is accepted.
class TestPalette : public DG::Palette, public DG::PanelObserver {
public:
    explicit TestPalette(GSResModule module)
        : DG::Palette(module, TestPaletteId, module,
                      GS::Guid(std::string_view("B69AED05-3C9F-5246-8598-3C5A4013FD45"))) {
        // The palette observes itself, so a close request comes back to PanelCloseRequested below.
        Attach(*this);
    }
    // Detaches while the palette is still whole, before its members and bases are destroyed.
    ~TestPalette() override { Detach(*this); }
    // The answer goes back through accepted. Hiding is done by this method itself, as accepting
    // and hiding are separate steps here.
    void PanelCloseRequested(const DG::PanelCloseRequestEvent& event, bool* accepted) override {
        ++closeRequests;
        // The cast selects the Panel base, so that both sides are compared as pointers to the same
        // subobject.
        EXPECT_EQ(event.GetSource(), static_cast<DG::Panel*>(this));
        *accepted = acceptClose;
        if (acceptClose) {
            Hide();
        }
    }
    bool acceptClose = true;
    int closeRequests = 0;
    DG::IconPushCheck start{*this, 1};
};

TEST_F(DialogRunTest, PaletteVisibilityAndCloseBoxReachTheHost) {
    {
        // The inner scope ends the palette before the list is checked, so its destruction is part
        // of what the host has heard.
        TestPalette palette(module);
        EXPECT_EQ(palette.GetTitle().ToUtf8(), "VexaC palette");
        palette.Show();
        palette.Show(); // already shown
        EXPECT_TRUE(palette.IsVisible());
        // A refused close leaves the palette visible, and the host gets no visibility call for it.
        palette.acceptClose = false;
        palette.HostCloseBox();
        EXPECT_TRUE(palette.IsVisible());
        palette.acceptClose = true;
        palette.HostCloseBox();
        EXPECT_FALSE(palette.IsVisible());
        EXPECT_EQ(palette.closeRequests, 2);
        palette.Show();
        EXPECT_TRUE(palette.HostClickItem(1));
        EXPECT_TRUE(palette.start.IsChecked());
    } // destroyed while shown: the host hears it is gone
    // The first Show gives true, the repeated Show and the refused close nothing, the accepted
    // close false, the next Show true and the destruction false.
    EXPECT_EQ(ui.visibility, (std::vector<bool>{true, false, true, false}));
}

TEST_F(DialogRunTest, ChoosersAndAlertsAskTheHost) {
    DG::FileDialog file(DG::FileDialog::Save);
    file.SetTitle(GS::UniString("Export"));
    // The empty fileAnswer plays the cancel; setting it below turns the same dialog into an
    // accepted one.
    EXPECT_FALSE(file.Invoke()); // the user cancels
    ui.fileAnswer = IO::Location(GS::UniString("/home/ann/scene.vxa"));
    ASSERT_TRUE(file.Invoke());
    GS::UniString path;
    ASSERT_EQ(file.GetSelectedFile().ToPath(&path), NoError);
    EXPECT_EQ(path.ToUtf8(), "/home/ann/scene.vxa");
    // Two entries because the host was asked twice, the cancelled time included.
    EXPECT_EQ(ui.fileDialogTitles, (std::vector<std::string>{"Export", "Export"}));

    DG::FolderDialog folder;
    EXPECT_FALSE(folder.Invoke());
    ui.folderAnswer = IO::Location(GS::UniString("/srv/textures"));
    ASSERT_TRUE(folder.Invoke());
    IO::Name name;
    ASSERT_EQ(folder.GetFolder().GetLastLocalName(&name), NoError);
    // Only the last part of "/srv/textures" is the local name.
    EXPECT_EQ(name.ToString().ToUtf8(), "textures");

    ui.alertAnswer = 2;
    // The host's answer is passed through unchanged as the return value. The sixth argument
    // arrives as button2, and the button left out arrives as an empty text.
    EXPECT_EQ(DGAlert(-3, "Notice", "Export .vxa file successfully.", "", "OK", "Later"), 2);
    ASSERT_EQ(ui.alerts.size(), 1u);
    EXPECT_EQ(ui.alerts[0].type, -3);
    EXPECT_EQ(ui.alerts[0].largeText.ToUtf8(), "Export .vxa file successfully.");
    EXPECT_EQ(ui.alerts[0].button2.ToUtf8(), "Later");
    EXPECT_TRUE(ui.alerts[0].button3.IsEmpty());
}

} // namespace
