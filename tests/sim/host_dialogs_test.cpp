// The host's user interface: dialogs answered by default and by scripted answers, the guard against a
// dialog that never closes, alerts, file and folder choosers, palettes.

#include "host_test_support.hpp"
#include "support/TempFolder.hpp"

#include <fstream>
#include <thread>

namespace {

using host_test::FixtureHost;

// Tests give only the fields that their kind of answer needs. An item of 0 stands for no item
// number, as in the click that names its button by text.
sim::Answer answer(sim::Answer::Kind kind, std::int16_t item = 0, std::string text = {}) {
    sim::Answer a;
    a.kind = kind;
    a.item = item;
    a.text = std::move(text);
    return a;
}

TEST_F(FixtureHost, AModalDialogIsPrintedAndAcceptedByDefault) {
    start();
    host->runMenuCommand("Show Message");
    // The records outlive the dialog, so they can be read once the command has returned. The size
    // is asserted first because the checks below index the first record.
    const std::vector<sim::DialogRecord> records = host->responder().records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].id, 32050);
    EXPECT_EQ(records[0].title, "Fixture Message");
    EXPECT_EQ(records[0].texts, std::vector<std::string>{"Hello from the fixture"});
    EXPECT_EQ(records[0].buttons, std::vector<std::string>{"OK"});
    EXPECT_EQ(records[0].outcome, "accept");
    EXPECT_TRUE(host->transcript().contains(sim::LineKind::Dialog,
                                            "32050 \"Fixture Message\": [OK] \"Hello from the fixture\""));
    EXPECT_TRUE(host->transcript().contains(sim::LineKind::Dialog, "32050: click 1 \"OK\" (default)"));
    // The outcome above is the host's account; the journal is the add-on's own, so this shows that
    // the acceptance also reached the add-on.
    EXPECT_NE(report().find("message accepted"), std::string::npos);
}

TEST_F(FixtureHost, ScriptedAnswersAreUsedInOrder) {
    struct Case {
        const char* name;
        std::vector<sim::Answer> answers;
        std::string alert;
    };
    // Each row is one run of the same dialog. The edited text and the way it was closed come back
    // in a single alert, so one string checks both: typing "hello" into item 2 and clicking item 3
    // must give "text: hello, accepted".
    const Case cases[] = {
        {"default item", {}, "Edited: text: initial, accepted"},
        {"type, then click OK by id",
         {answer(sim::Answer::Kind::Type, 2, "hello"), answer(sim::Answer::Kind::Click, 3)},
         "Edited: text: hello, accepted"},
        {"click Cancel by its text",
         {answer(sim::Answer::Kind::Click, 0, "cancel")},
         "Edited: text: initial, cancelled"},
        {"close box", {answer(sim::Answer::Kind::Close)}, "Edited: text: initial, cancelled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        for (const sim::Answer& a : c.answers) {
            host->answer(a);
        }
        host->runMenuCommand("Edit Text");
        // Comparing the whole list also proves that the command showed exactly one alert.
        EXPECT_EQ(alerts(), std::vector<std::string>{c.alert});
        // An answer left in the queue would mean that the dialog closed before using the whole
        // script.
        EXPECT_TRUE(host->responder().pendingAnswers().empty());
        EXPECT_EQ(errorCount(), 0u) << host->transcript().str();
        // Only one host may exist at a time, so this one has to go before the next round starts
        // another.
        host.reset();
    }
}

TEST_F(FixtureHost, AnAnswerForAnotherKindOfWindowWaitsForItsWindow) {
    start();
    // The answer at the head of the queue is for an alert, but the first window to open is a
    // dialog. The dialog must neither use it up nor drop it.
    host->answer(answer(sim::Answer::Kind::Alert, 1));
    host->runMenuCommand("Show Message"); // the dialog takes its default; the alert answer stays
    ASSERT_EQ(host->responder().pendingAnswers().size(), 1u);
    EXPECT_TRUE(
        host->transcript().contains(sim::LineKind::Dialog, "the next answer (alert 1) is for another kind"));
    host->runMenuCommand("Edit Text"); // the alert at its end takes it
    EXPECT_TRUE(host->responder().pendingAnswers().empty());
}

TEST_F(FixtureHost, AClickOnAMissingItemIsAnError) {
    start();
    host->answer(answer(sim::Answer::Kind::Click, 9));
    host->runMenuCommand("Show Message");
    // The bad click is logged as an error but doesn't throw out of the menu command.
    EXPECT_TRUE(host->transcript().contains(sim::LineKind::Error, "32050: click 9: no such item"));
    EXPECT_NE(report().find("message accepted"), std::string::npos); // the default closed it then
}

TEST_F(FixtureHost, ADialogThatNeverClosesIsClosedAfterTheActionLimit) {
    sim::HostOptions options;
    // A small limit keeps the run short and gives the exact number to look for in the transcript
    // and in the journal.
    options.modalActionLimit = 4;
    start(options);
    host->runMenuCommand("Stuck Dialog");
    EXPECT_TRUE(host->transcript().contains(sim::LineKind::Error, "dialog 32052 still open after 4 actions"));
    // The fixture counts the clicks it receives; 4 equals the limit, so every allowed action
    // reached the dialog before the host gave up.
    EXPECT_NE(report().find("stuck clicks 4;"), std::string::npos);
    // A dialog closed by the limit counts as cancelled, although the default for a dialog is to
    // accept it.
    EXPECT_EQ(host->responder().records().front().outcome, "cancel");
}

TEST_F(FixtureHost, FileChoosersTakeTheScriptedOrConfiguredPathOrCancel) {
    test_support::TempFolder dir;
    const auto scripted = dir.path() / "scripted.fxt";
    const auto configured = dir.path() / "configured.fxt";
    sim::HostOptions options;
    options.saveFile = configured;
    start(options);
    // Three runs of the same command show the order of precedence: a scripted path beats the
    // configured one, an empty queue falls back to saveFile, and a scripted Cancel wins even
    // though saveFile is set.
    host->answer(answer(sim::Answer::Kind::File, 0, scripted.string()));
    EXPECT_EQ(host->runMenuCommand("Choose File"), NoError);
    EXPECT_EQ(host->runMenuCommand("Choose File"), NoError);
    host->answer(answer(sim::Answer::Kind::Cancel));
    EXPECT_EQ(host->runMenuCommand("Choose File"), APIERR_CANCEL);
    // The test creates neither file itself, so their existence shows that the add-on wrote to the
    // paths it was given.
    EXPECT_TRUE(std::filesystem::exists(scripted));
    EXPECT_TRUE(std::filesystem::exists(configured));
    const std::string journal = report();
    // One joined string checks the three results and their order together.
    EXPECT_NE(journal.find("file " + scripted.string() + ";file " + configured.string() + ";file cancelled;"),
              std::string::npos)
        << journal;
    EXPECT_TRUE(host->transcript().contains(sim::LineKind::Dialog, "save-file chooser \"Save Fixture\""));
}

TEST_F(FixtureHost, FolderChoosersWithoutAnAnswerAreCancelled) {
    start();
    // No answer is queued and no folder is set in the options, so the chooser has nothing to
    // return and cancels. The second run has a scripted path, which the journal repeats as given.
    host->runMenuCommand("Choose Folder");
    host->answer(answer(sim::Answer::Kind::Folder, 0, "/data/textures"));
    host->runMenuCommand("Choose Folder");
    const std::string journal = report();
    EXPECT_NE(journal.find("folder cancelled;folder /data/textures;"), std::string::npos) << journal;
}

TEST_F(FixtureHost, AlertsTakeTheirFirstButtonOrTheScriptedOne) {
    start();
    // This first report has no scripted answer and so takes button 1 by default. It has to come
    // before the answer is queued, or it would use that answer up.
    report();
    host->answer(answer(sim::Answer::Kind::Alert, 2));
    report(); // the report alert has one button only
    EXPECT_TRUE(
        host->transcript().contains(sim::LineKind::Alert, "\"Report\": \"open 2;\" [OK] -> 1 (default)"));
    EXPECT_TRUE(host->transcript().contains(sim::LineKind::Error, "alert \"Report\" has no button 2"));
}

TEST_F(FixtureHost, WindowsAskedForOffTheMainThreadAreErrorsAndAStrictHostRefusesThem) {
    struct Case {
        bool strict;
        std::int16_t answer; // the button the alert answers
        const char* line;
    };
    const Case cases[] = {
        {true, 0, "alert \"Elsewhere\" asked for on thread "},
        {false, 1, "alert \"Elsewhere\" asked for on thread "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strict ? "strict" : "not strict");
        sim::HostOptions options;
        options.strict = c.strict;
        start(options);
        // The start value is neither of the expected results, so a refused alert, which returns 0,
        // can't be mistaken for one that never returned.
        std::int16_t answer = -1;
        std::thread other([&] { answer = DGAlert(-3, "Elsewhere", "from a worker", "", "OK"); });
        // The join must come before answer is read: it ends the other thread's write and makes the
        // value visible here.
        other.join();
        EXPECT_EQ(answer, c.answer);
        const std::vector<std::string> errors = host->transcript().texts(sim::LineKind::Error);
        // Both kinds of host log exactly one error. The strict one ends it with ": refused" and
        // shows nothing; the other still shows the alert and returns its default button, 1.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(c.line), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find(", not the host's main thread"), std::string::npos) << errors[0];
        EXPECT_EQ(errors[0].ends_with(": refused"), c.strict) << errors[0];
        EXPECT_EQ(alerts().empty(), c.strict) << "a refused alert is not shown";
        host.reset();
    }
}

TEST_F(FixtureHost, PalettesCanBeClickedAndClosed) {
    start();
    ASSERT_EQ(host->visiblePalettes().size(), 1u); // shown by Initialize
    host->clickPaletteItem(1);
    host->clickPaletteItem(2);
    // This has to be checked before closePalette, which empties the list that front() reads from.
    EXPECT_TRUE(dynamic_cast<DG::PushCheck*>(host->visiblePalettes().front()->GetItem(2))->IsChecked());
    EXPECT_THROW(host->clickPaletteItem(7), sim::HostError);
    host->closePalette();
    EXPECT_TRUE(host->visiblePalettes().empty());
    EXPECT_THROW(host->clickPaletteItem(1), sim::HostError);
    // The three entries follow each other directly, so the click on the missing item 7, made
    // between the last two, left no trace in the add-on.
    EXPECT_NE(report().find("palette report;palette check on;palette closed;"), std::string::npos);
}

} // namespace
