// The Export command in the simulated host with the add-on linked in: the save dialog, the checks of
// the chosen name and folder, the success alert and event, and what a failure shows.

#include "live_link_support.hpp"
#include "package_test_support.hpp"
#include "support/TempFolder.hpp"
#include "support/files.hpp"
#include "vexac/Commands.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace live_test {
namespace {

// Runs the Export command in the simulated host with scripted dialog answers, then judges it by
// the dialogs the host recorded, the files in a temporary folder and the event names in the
// channel. startHost has to come first, and an answer must be queued before the command that uses
// it. The dialog records add up over a test, so a test that runs the command several times allows
// for the earlier ones. A refusal or a cancel still returns NoError; only an export that fails
// returns an error.
class ExportCommand : public LiveLinkTest {
protected:
    ExportCommand() : out("export-out") {}

    // The save dialog opens and closes inside runMenuCommand, so its answer is queued beforehand.
    // NoError does not mean that a package was written: refused targets and cancelled exports
    // return it too.
    GSErrCode exportTo(const std::filesystem::path& target) {
        sim::Answer file;
        file.kind = sim::Answer::Kind::File;
        file.text = target.string();
        host->answer(file);
        return host->runMenuCommand("Export");
    }

    // Returns copies in the order of the records, so back() is the latest dialog of that kind and
    // later commands do not change a list already taken.
    std::vector<sim::DialogRecord> dialogs(sim::DialogRecord::Kind kind) const {
        std::vector<sim::DialogRecord> found;
        for (const sim::DialogRecord& record : host->responder().records()) {
            if (record.kind == kind) {
                found.push_back(record);
            }
        }
        return found;
    }

    test_support::TempFolder out;
};

TEST_F(ExportCommand, ChosenFileBecomesThePackageAndTheUserIsTold) {
    startHost(generatedModel(4, 2));
    const auto target = out.path() / "house.vxa";
    EXPECT_EQ(exportTo(target), NoError);

    const auto choosers = dialogs(sim::DialogRecord::Kind::FileChooser);
    ASSERT_EQ(choosers.size(), 1u);
    EXPECT_EQ(choosers[0].title, "Export as ...");
    // The order of the entries is checked as well as their names.
    EXPECT_EQ(package_test::entryNames(package_test::readArchive(target)),
              (std::vector<std::string>{"textures/", "info.json", "1.vexamesh"}));
    const auto alerts = dialogs(sim::DialogRecord::Kind::Alert);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Notice");
    EXPECT_TRUE(alerts[0].mentions("Export .vxa file successfully."));
    // Equality with the whole list also rules out a second event.
    EXPECT_EQ(channel->names(), (std::vector<std::string>{"ga:P_ac_export_vxa"}));
    EXPECT_TRUE(dialogs(sim::DialogRecord::Kind::Modal).empty());
}

TEST_F(ExportCommand, UnusableNamesAndFoldersAreRefusedBeforeAnythingIsWritten) {
    startHost(generatedModel(4, 2));
    test_support::writeFile(out.path() / "plain-file", "x");
    // A leading dot counts as an empty name, although std::filesystem would take ".vxa" as a stem
    // without extension. Appending "" leaves a path that ends in a separator and has no file name.
    // The last case uses a regular file as the folder.
    const struct {
        std::filesystem::path target;
        std::int16_t dialog;
        const char* text;
    } cases[] = {
        {out.path() / ".vxa", 32622, "file name can not be empty!"},
        {out.path() / ".hidden", 32622, "file name can not be empty!"},
        {out.path() / "", 32622, "file name can not be empty!"},
        {out.path() / "missing" / "house.vxa", 32619, "non-administrative folder"},
        {out.path() / "plain-file" / "house.vxa", 32619, "non-administrative folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target.string());
        // Dialogs of the earlier cases are still in the records, so each case must add exactly
        // one.
        const std::size_t before = dialogs(sim::DialogRecord::Kind::Modal).size();
        EXPECT_EQ(exportTo(c.target), NoError);
        const auto shown = dialogs(sim::DialogRecord::Kind::Modal);
        ASSERT_EQ(shown.size(), before + 1);
        EXPECT_EQ(shown.back().id, c.dialog);
        EXPECT_TRUE(shown.back().mentions(c.text));
    }
    EXPECT_TRUE(createdSessions().empty()) << "no export was started";
    EXPECT_TRUE(dialogs(sim::DialogRecord::Kind::Alert).empty());
    EXPECT_TRUE(channel->names().empty());
}

TEST_F(ExportCommand, ReadOnlyFolderIsRefused) {
    // Permission bits do not stop the super-user, so the export would succeed and the test would
    // fail.
    if (::geteuid() == 0) {
        GTEST_SKIP() << "the super-user may write into any folder";
    }
    startHost(generatedModel(4, 2));
    const auto folder = out.path() / "read-only";
    std::filesystem::create_directory(folder);
    ::chmod(folder.c_str(), 0555);
    // The folder is without write permission for this call only. The rights come back before the
    // checks, because deleting anything inside it would need them.
    EXPECT_EQ(exportTo(folder / "house.vxa"), NoError);
    ::chmod(folder.c_str(), 0755);
    const auto shown = dialogs(sim::DialogRecord::Kind::Modal);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].id, 32619);
    EXPECT_FALSE(std::filesystem::exists(folder / "house.vxa"));
}

TEST_F(ExportCommand, FailedExportSaysSoAndKeepsThePreviousPackage) {
    startHost(generatedModel(4, 2));
    const auto target = out.path() / "house.vxa";
    // This first export makes the package that the failing one must not damage.
    ASSERT_EQ(exportTo(target), NoError);
    const std::string previous = test_support::readFile(target);

    configure({{"saveFails", true}});
    EXPECT_EQ(exportTo(target), APIERR_GENERAL);

    // Compared byte for byte: the target may not be truncated or partly overwritten before the new
    // export has succeeded.
    EXPECT_EQ(test_support::readFile(target), previous);
    const auto shown = dialogs(sim::DialogRecord::Kind::Modal);
    ASSERT_EQ(shown.size(), 1u);
    // The same dialog id as for an empty file name; only the text tells the two apart.
    EXPECT_EQ(shown[0].id, 32622);
    EXPECT_EQ(shown[0].title, "Error");
    EXPECT_TRUE(shown[0].mentions("Fail to export model!"));
    EXPECT_EQ(dialogs(sim::DialogRecord::Kind::Alert).size(), 1u) << "only the first export's";
    // The one event is from the first export; the failed one adds none.
    EXPECT_EQ(channel->names(), (std::vector<std::string>{"ga:P_ac_export_vxa"}));
}

TEST_F(ExportCommand, CancelInTheDialogOrTheProgressWindowEndsQuietly) {
    startHost(generatedModel(4, 2));
    sim::Answer cancel;
    cancel.kind = sim::Answer::Kind::Cancel;
    host->answer(cancel);
    EXPECT_EQ(host->runMenuCommand("Export"), NoError);
    EXPECT_TRUE(createdSessions().empty());

    const auto target = out.path() / "house.vxa";
    // Set before the command runs, because the progress window comes up within it.
    host->cancelProgress(1);
    EXPECT_EQ(exportTo(target), NoError);
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_TRUE(dialogs(sim::DialogRecord::Kind::Modal).empty());
    EXPECT_TRUE(dialogs(sim::DialogRecord::Kind::Alert).empty());
    EXPECT_TRUE(channel->names().empty());
    // No session existed after the first cancel, so session 1 belongs to the export stopped in the
    // progress window. It must be destroyed even though no package came of it.
    EXPECT_TRUE(createdSession(1)["destroyed"].get<bool>());
}

// The host disables the command outside the 3D window; the palette's button still calls the handler.
TEST_F(ExportCommand, OutsideThe3DWindowTheUserIsSentThere) {
    startHost(generatedModel(4, 2));
    host->switchWindow(APIWind_FloorPlanID);
    // Zeroed first, so the fields not set below have defined values when the handler is called
    // directly.
    API_MenuParams params{};
    params.menuItemRef.menuResID = 32502;
    params.menuItemRef.itemIndex = 1;
    EXPECT_EQ(vexac::commands::exportPackage(params), NoError);
    // No answer was queued: the window has to be checked before the save dialog would open.
    EXPECT_TRUE(dialogs(sim::DialogRecord::Kind::FileChooser).empty());
    const auto shown = dialogs(sim::DialogRecord::Kind::Modal);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].id, 32620);
}

} // namespace
} // namespace live_test
