// Every message of the catalogue and both host alerts, shown through the simulated host's responder:
// the dialog resource id, the title and text the user sees, the button, and the response.

#include "shell_host_support.hpp"
#include "ui/Messages.hpp"
#include "ui/OKDialog.hpp"
#include "util/MessageCatalogue.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// Shows each catalogue message and host alert through a simulated host and compares what the host
// recorded with what the user must see. The fixture attaches the add-on to a host of its own for
// each test, so records never carry over between tests. A test first calls the shell's show
// function, which returns once the simulated user has answered, and then reads the newest record
// through lastRecord. The icon is looked up in the dialog resource instead, through iconItem. Two
// parameterised suites run the tables of messages and alerts, and the plain tests cover composed
// texts, stored texts, the close box and a missing resource.
class MessagesInHost : public ::testing::Test {
protected:
    MessagesInHost() : host(shelltest::savedProjectIn3DWindow()) { host.attach(shelltest::linkedAddOn()); }

    // Returns a copy of the newest record. With no record the expectation fails but the test goes
    // on, so a default record is returned instead of calling back() on an empty vector, which
    // would be undefined.
    sim::DialogRecord lastRecord() {
        const auto records = host.responder().records();
        EXPECT_FALSE(records.empty());
        return records.empty() ? sim::DialogRecord{} : records.back();
    }

    // The icon item the dialog resource carries (item 3).
    std::optional<RS::ItemTemplate> iconItem(std::int16_t dialogId) {
        // Reads the resource itself, not the dialog that was shown. The result is empty both when
        // the dialog id has no layout and when the layout has no icon item.
        const auto layout = RS::loadDialog(host.resourceModule(), dialogId);
        if (!layout) {
            return std::nullopt;
        }
        // The search goes by kind and stops at the first icon, so a second icon in a dialog would
        // go unnoticed.
        for (const RS::ItemTemplate& item : layout->items) {
            if (item.kind == RS::ItemKind::IconItem) {
                return item;
            }
        }
        return std::nullopt;
    }

    sim::Host host;
};

// The catalogue's entries against the id, title and text the user must see.
struct CatalogueCase {
    const char* name;
    vexac::Message message;
    // Not unique among the cases: 32617 serves three messages and 32622 two, so for these only the
    // title and text tell which message was shown.
    std::int16_t id;
    const char* title;
    const char* text;
    std::int32_t icon; // item 3's icon
    bool standardIcon;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in a failure
// instead of the struct's raw bytes.
void PrintTo(const CatalogueCase& c, std::ostream* os) {
    *os << c.name;
}

// WithParamInterface only adds GetParam. TestWithParam would bring in a second ::testing::Test
// base beside the one MessagesInHost already has.
class CatalogueMessage : public MessagesInHost, public ::testing::WithParamInterface<CatalogueCase> {};

TEST_P(CatalogueMessage, ShowsItsDialogWithTitleAndText) {
    const vexac::Message& message = GetParam().message;
    // No answer is queued beforehand, so the simulated host's own default applies, which the
    // outcome "accept" below pins down.
    EXPECT_EQ(ui::ShowMessage(message), 1);

    const sim::DialogRecord shown = lastRecord();
    EXPECT_EQ(shown.kind, sim::DialogRecord::Kind::Modal);
    EXPECT_EQ(shown.id, GetParam().id);
    EXPECT_EQ(shown.title, GetParam().title);
    // Comparing whole lists also fixes the number of items: an additional text or button would
    // fail here as well.
    EXPECT_EQ(shown.texts, std::vector<std::string>{GetParam().text});
    EXPECT_EQ(shown.buttons, std::vector<std::string>{"OK"});
    EXPECT_EQ(shown.outcome, "accept");
    const auto icon = iconItem(GetParam().id);
    // Must be a fatal check, since the next lines dereference the optional.
    ASSERT_TRUE(icon.has_value());
    EXPECT_EQ(icon->icon, GetParam().icon);
    EXPECT_EQ(icon->standardIcon, GetParam().standardIcon);
    EXPECT_FALSE(host.transcript().contains(sim::LineKind::Error, "")) << host.transcript().str();
}

// Titles and texts are matched character for character, spelling and punctuation included, so a
// wording change in the catalogue has to be repeated here. The last argument turns each case's
// name into the test's suffix, as in CatalogueMessage.ShowsItsDialogWithTitleAndText/NoCamera, so
// names must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Catalogue, CatalogueMessage,
    ::testing::Values(
        CatalogueCase{"RendererInactive", vexac::msg::rendererInactive, 32611, "Vexa inactive",
                      "Vexa Render has not been started.", 2, true},
        CatalogueCase{"NotSaved", vexac::msg::notSaved, 32617, "Not Save", "Document not saved.", 2, true},
        CatalogueCase{"NoCamera", vexac::msg::noCamera, 32617, "Vexa inactive", "no camera", 2, true},
        CatalogueCase{"NoLight", vexac::msg::noLight, 32617, "Vexa inactive", "no light", 2, true},
        CatalogueCase{
            "SettingsFolderDenied", vexac::msg::settingsFolderDenied, 32618, "Denied Read/Write Permisson",
            "Please reopen ARCHICAD with administrative privileges or use default texture path.", 0, true},
        CatalogueCase{
            "ExportFolderDenied", vexac::msg::exportFolderDenied, 32619, "Denied Read/Write Permisson",
            "Please reopen ARCHICAD with administrative privileges or reset vxa to a non-administrative "
            "folder.",
            0, true},
        CatalogueCase{"Not3DWindow", vexac::msg::not3DWindow, 32620, "Not a 3D window.",
                      "Please change to 3D window and retry.", 2, true},
        CatalogueCase{"EmptyFileName", vexac::msg::emptyFileName, 32622, "Fail",
                      "file name can not be empty!", 32500, false},
        CatalogueCase{"ExportFailed", vexac::msg::exportFailed, 32622, "Error", "Fail to export model!",
                      32500, false},
        CatalogueCase{
            "VexaPathSetError", vexac::msg::vexaPathSetError, 32624, "Vexa Path Set Error",
            "Please select the installation folder of Vexa Render or retry after update Vexa Render to "
            "the lastest version.",
            0, true}),
    [](const auto& info) { return std::string(info.param.name); });

// These messages have a part known only at run time, so the dialog id, title and text are handed
// over separately instead of as one catalogue message.
TEST_F(MessagesInHost, MessagesWithComposedTexts) {
    ui::ShowMessage(vexac::msg::newestVersionDialog, GS::UniString(vexac::msg::newestVersionTitle),
                    GS::UniString(vexac::msg::newestVersionText("1.0.0.0005")));
    sim::DialogRecord shown = lastRecord();
    EXPECT_EQ(shown.id, 32602);
    EXPECT_EQ(shown.title, "Notice");
    EXPECT_EQ(shown.texts, std::vector<std::string>{"This is already the newest version:1.0.0.0005"});

    // The status is appended directly after the full stop, giving "Network error.0" and "Network
    // error.503". Zero is printed like any other status, not left out.
    for (const long status : {0L, 503L}) {
        ui::ShowMessage(vexac::msg::networkErrorDialog, GS::UniString(vexac::msg::networkErrorTitle),
                        GS::UniString(vexac::msg::networkErrorText(status)));
        shown = lastRecord();
        EXPECT_EQ(shown.id, 32610);
        EXPECT_EQ(shown.title, "Error");
        EXPECT_EQ(shown.texts, std::vector<std::string>{"Network error." + std::to_string(status)});
    }
}

// Dialog 32611 also serves the RendererInactive message, which replaces its title with "Vexa
// inactive". Here the title is left alone, so the resource's own must come through.
TEST_F(MessagesInHost, PartsNotSetShowTheStoredOnes) {
    // A connection failure sets only the text: the stored title "Connect Error" shows.
    EXPECT_EQ(ui::ShowMessageText(vexac::dlg::ConnectError, GS::UniString("Connection refused.")), 1);
    sim::DialogRecord shown = lastRecord();
    EXPECT_EQ(shown.id, 32611);
    EXPECT_EQ(shown.title, "Connect Error");
    EXPECT_EQ(shown.texts, std::vector<std::string>{"Connection refused."});

    // A dialog built directly with nothing set shows the resource as stored.
    {
        // The inner scope destroys the dialog before its record is read.
        ui::OKDialog dialog(vexac::dlg::ExportDenied);
        EXPECT_TRUE(dialog.Invoke());
    }
    shown = lastRecord();
    EXPECT_EQ(shown.id, 32619);
    EXPECT_EQ(shown.title, "Denied Read/Write Permisson");
    EXPECT_EQ(shown.texts,
              std::vector<std::string>{"Please reopen ARCHICAD with administrative privileges or "
                                       "reset vxa to a non-administrative folder."});
}

// Every message dialog built with nothing set shows its stored title and text.
TEST_F(MessagesInHost, StoredTitlesAndTextsOfEveryMessageDialog) {
    // These are the resource's own strings, which a message may override. Dialog 32617, for
    // example, stores "Please save current project and retry.", while the NotSaved message puts
    // "Document not saved." in its place.
    const struct {
        std::int16_t id;
        const char* title;
        const char* text;
    } cases[] = {
        {32602, "Notice", "This is already the newest version:"},
        {32610, "Error", ""},
        {32611, "Connect Error", "Please install the latest version of Vexa Render."},
        {32617, "Not Save", "Please save current project and retry."},
        {32618, "Denied Read/Write Permisson",
         "Please reopen ARCHICAD with administrative privileges or use default texture path."},
        {32619, "Denied Read/Write Permisson",
         "Please reopen ARCHICAD with administrative privileges or reset vxa to a non-administrative "
         "folder."},
        {32620, "Not 3D Window", "Please change to 3D window and retry."},
        {32622, "Error", "Fail to read materials!"},
        {32624, "Vexa Path Set Error",
         "Please select the installation folder of Vexa Render or retry after update Vexa Render to the "
         "lastest version."},
    };
    for (const auto& c : cases) {
        // Adds the dialog id to every failure in this pass, since the checks below are shared by
        // all rows.
        SCOPED_TRACE(c.id);
        {
            ui::OKDialog dialog(c.id);
            EXPECT_TRUE(dialog.Invoke());
        }
        const sim::DialogRecord shown = lastRecord();
        EXPECT_EQ(shown.id, c.id);
        EXPECT_EQ(shown.title, c.title);
        EXPECT_EQ(shown.texts, std::vector<std::string>{c.text});
        EXPECT_EQ(shown.buttons, std::vector<std::string>{"OK"});
    }
}

TEST_F(MessagesInHost, ClosingWithTheCloseBoxStillAnswersOne) {
    // The answer has to be queued before the dialog opens, because ShowMessage comes back only
    // after the dialog has been answered.
    host.answer(sim::Answer{sim::Answer::Kind::Close, 0, {}});
    // The return value does not tell the close box from the OK button; only the host's record
    // shows the difference.
    EXPECT_EQ(ui::ShowMessage(vexac::msg::notSaved), 1);
    EXPECT_EQ(lastRecord().outcome, "cancel");
}

TEST_F(MessagesInHost, MissingDialogResourceShowsNothing) {
    // Counting records before and after proves that nothing was shown; lastRecord would itself
    // report a failure on an empty list.
    const std::size_t before = host.responder().recordCount();
    // The result is 1 here too, so a caller cannot learn from it that the dialog never appeared.
    EXPECT_EQ(ui::ShowMessage(31999, GS::UniString("Title"), GS::UniString("Text")), 1);
    EXPECT_EQ(host.responder().recordCount(), before);
}

struct AlertCase {
    const char* name;
    vexac::Alert alert;
    const char* title;
    const char* text;
};

void PrintTo(const AlertCase& c, std::ostream* os) {
    *os << c.name;
}

// Built like CatalogueMessage: the shared host fixture plus a parameter of its own type.
class HostAlert : public MessagesInHost, public ::testing::WithParamInterface<AlertCase> {};

TEST_P(HostAlert, ShowsTitleTextAndOneOkButton) {
    ui::ShowHostAlert(GetParam().alert);
    const sim::DialogRecord shown = lastRecord();
    EXPECT_EQ(shown.kind, sim::DialogRecord::Kind::Alert);
    EXPECT_EQ(shown.alertType, -3);
    EXPECT_EQ(shown.title, GetParam().title);
    // The outer parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(shown.texts, (std::vector<std::string>{GetParam().text, ""}));
    EXPECT_EQ(shown.buttons, std::vector<std::string>{"OK"});
    // Alerts record the number of the pressed button, where the modal dialogs above record
    // "accept" or "cancel".
    EXPECT_EQ(shown.outcome, "button 1");
}

INSTANTIATE_TEST_SUITE_P(
    Alerts, HostAlert,
    ::testing::Values(AlertCase{"RendererTooOld", vexac::msg::rendererTooOld, "Notice",
                                "The current version of Vexa Render does not support Orbanta "
                                "plugin, please upgrade to version 2.7 and above."},
                      AlertCase{"ExportSucceeded", vexac::msg::exportSucceeded, "Notice",
                                "Export .vxa file successfully."}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
