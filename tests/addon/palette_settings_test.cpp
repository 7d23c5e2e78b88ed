// The palette: refreshes from other threads and the report of its Export; the settings dialog and the
// Setting command's folder test. The add-on is linked into the simulated host.

#include "live_link_support.hpp"
#include "support/files.hpp"
#include "ui/PaletteRefresh.hpp"
#include "ui/SettingDialog.hpp"
#include "util/ResourceIds.hpp"
#include "util/setting_mgr.hpp"
#include "vexac/CommandState.hpp"
#include "vexac/CommandTable.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace live_test {
namespace {

class PaletteAndSettings : public LiveLinkTest {
protected:
    DG::Palette& palette() {
        const std::vector<DG::Palette*> shown = host->visiblePalettes();
        EXPECT_EQ(shown.size(), 1u);
        return *shown.back();
    }
    bool itemEnabled(std::int16_t item) { return palette().GetItem(item)->IsEnabled(); }
    bool itemChecked(std::int16_t item) {
        const auto* check = dynamic_cast<const DG::PushCheck*>(palette().GetItem(item));
        EXPECT_NE(check, nullptr) << "item " << item << " is no check box";
        return check != nullptr && check->IsChecked();
    }
    std::vector<sim::DialogRecord> modals(std::int16_t id) const {
        std::vector<sim::DialogRecord> found;
        for (const sim::DialogRecord& record : host->responder().records()) {
            if (record.kind == sim::DialogRecord::Kind::Modal && record.id == id) {
                found.push_back(record);
            }
        }
        return found;
    }
    std::vector<std::string> errorLines() const { return host->transcript().texts(sim::LineKind::Error); }
    void answerClick(std::int16_t item) {
        sim::Answer click;
        click.item = item;
        host->answer(click);
    }
};

// Refreshes asked for on worker threads touch no control there; they reach the palette on the main
// thread as one refresh.
TEST_F(PaletteAndSettings, RefreshesFromWorkerThreadsAreCoalescedOntoTheMainThread) {
    startHost(generatedModel(2, 1));
    ASSERT_FALSE(itemEnabled(2)); // Sync Once starts disabled
    vexac::EnableSyncCommands(true);
    host->mainThreadQueue().runPending();
    const std::size_t tasksBefore = host->mainThreadQueue().pendingCount();

    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([] {
            for (int i = 0; i < 50; ++i) {
                ui::RefreshPaletteStates();
                ui::RefreshPaletteEnabling();
            }
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    EXPECT_FALSE(itemEnabled(2)) << "a control was changed off the main thread";
    EXPECT_EQ(host->mainThreadQueue().pendingCount(), tasksBefore + 1);

    host->mainThreadQueue().runPending();
    for (const std::int16_t item : {2, 3, 4, 5, 6}) {
        EXPECT_TRUE(itemEnabled(item)) << "item " << item;
    }
    EXPECT_TRUE(errorLines().empty()) << host->transcript().str();

    // A later request posts again.
    vexac::EnableSyncCommands(false);
    std::thread([] { ui::RefreshPaletteEnabling(); }).join();
    host->mainThreadQueue().runPending();
    EXPECT_FALSE(itemEnabled(2));
}

// Refreshes of both kinds asked for on worker threads before the posted one runs are all carried out:
// the states (check marks) and the enabling (the Settings button, which only the enabling refresh
// touches), whichever kind came first.
TEST_F(PaletteAndSettings, WorkerRefreshesOfBothKindsAreAllCarriedOut) {
    const struct {
        const char* what;
        void (*first)();
        void (*second)();
    } cases[] = {
        {"states, then enabling", &ui::RefreshPaletteStates, &ui::RefreshPaletteEnabling},
        {"enabling, then states", &ui::RefreshPaletteEnabling, &ui::RefreshPaletteStates},
    };
    constexpr std::int16_t kLiveSyncItem = 3;
    constexpr std::int16_t kSettingsItem = 8;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        startHost(generatedModel(2, 1));
        host->mainThreadQueue().runPending();
        ASSERT_FALSE(itemChecked(kLiveSyncItem));
        ASSERT_TRUE(itemEnabled(kSettingsItem));
        // Flags changed on the main thread without a refresh: the palette shows them only once one runs.
        vexac::EnableSyncCommands(true);
        vexac::SetCommandChecked(vexac::cmd::LiveSync, vexac::cmd::ItemIndex, true);
        vexac::SetCommandEnabled(vexac::cmd::Settings, vexac::cmd::ItemIndex, false);
        ASSERT_FALSE(itemChecked(kLiveSyncItem));

        std::thread(c.first).join();
        std::thread(c.second).join();
        host->mainThreadQueue().runPending();
        EXPECT_TRUE(itemChecked(kLiveSyncItem)) << "the states were not refreshed";
        EXPECT_FALSE(itemEnabled(kSettingsItem)) << "the enabling was not refreshed";
        EXPECT_TRUE(errorLines().empty()) << host->transcript().str();
        host.reset();
    }
}

// The palette Initialize shows, before any project event refreshes it, mirrors the menu: the sync
// commands are disabled, nothing is checked.
TEST_F(PaletteAndSettings, ThePaletteShownAtLoadMirrorsTheMenu) {
    host = std::make_unique<sim::Host>(shelltest::savedProjectIn3DWindow());
    host->attach(shelltest::linkedAddOn());
    const struct {
        std::int16_t item;
        std::int16_t command;
        bool check;
    } controls[] = {
        {1, vexac::cmd::StartVexaRender, true}, {2, vexac::cmd::SyncOnce, false},
        {3, vexac::cmd::LiveSync, true},        {4, vexac::cmd::SyncView, true},
        {5, vexac::cmd::SyncCamera, false},     {6, vexac::cmd::SyncLight, false},
        {7, vexac::cmd::Export, false},         {8, vexac::cmd::Settings, false},
    };
    for (const auto& control : controls) {
        SCOPED_TRACE(control.command);
        const sim::MenuItem menu = host->menuItem(std::to_string(control.command));
        EXPECT_EQ(itemEnabled(control.item), !menu.disabledFlag());
        if (control.check) {
            EXPECT_EQ(itemChecked(control.item), menu.checked());
        }
    }
    for (const std::int16_t disabled : {2, 3, 4, 5, 6}) {
        EXPECT_FALSE(itemEnabled(disabled)) << "item " << disabled;
    }
}

// The palette's Export reports "S_export" before the command runs, so also when the user cancels the
// file dialog; the menu's Export does not.
TEST_F(PaletteAndSettings, ExportFromThePaletteIsReportedBeforeTheFileDialog) {
    startHost(generatedModel(2, 1));
    const sim::Answer cancel{sim::Answer::Kind::Cancel, 0, {}};
    host->answer(cancel);
    host->clickPaletteItem(7);
    EXPECT_EQ(channel->names(), std::vector<std::string>{"S_export"});
    host->answer(cancel);
    EXPECT_EQ(host->runMenuCommand("Export"), NoError);
    EXPECT_EQ(channel->names(), std::vector<std::string>{"S_export"});
    EXPECT_TRUE(host->responder().pendingAnswers().empty());
}

// A Save that cannot store the folder tells the user and keeps the dialog open with the typed text;
// once the store can be written the same text is saved.
TEST_F(PaletteAndSettings, FailedSaveKeepsTheDialogOpenWithTheTypedText) {
    startHost(generatedModel(1, 1));
    const std::filesystem::path settingsFile = SettingMgr::getSettingFilePath();
    std::filesystem::create_directories(settingsFile); // a folder where the file must go
    const std::string before = SettingMgr::getTextureFolder();
    const std::string typed = "/textures/Bäume und Sträucher";

    ui::SettingDialog dialog;
    ASSERT_TRUE(dialog.HostTypeText(2, GS::UniString::FromUtf8(typed)));
    ASSERT_TRUE(dialog.HostClickItem(4));
    EXPECT_FALSE(dialog.IsCloseRequested());
    EXPECT_EQ(dialog.GetItem(2)->GetText().ToUtf8(), typed);
    ASSERT_EQ(modals(vexac::dlg::SettingsDenied).size(), 1u);
    EXPECT_EQ(SettingMgr::getTextureFolder(), before);

    std::filesystem::remove(settingsFile);
    ASSERT_TRUE(dialog.HostClickItem(4));
    EXPECT_TRUE(dialog.IsCloseRequested());
    EXPECT_EQ(dialog.GetResponse(), DG::Accept);
    EXPECT_EQ(SettingMgr::getTextureFolder(), typed);
}

// The Setting command makes the add-on data folder when it is missing and opens the dialog; a data
// folder it cannot use gives the message instead. The usage event is sent either way.
TEST_F(PaletteAndSettings, SettingCommandTestsTheAddOnDataFolderItself) {
    const struct {
        const char* name;
        bool plainFileInTheWay;
        std::int16_t shown;
    } cases[] = {
        {"missing folder is made", false, vexac::dlg::Settings},
        {"a file named VexaC", true, vexac::dlg::SettingsDenied},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(home.path() / "VexaC");
        if (c.plainFileInTheWay) {
            test_support::writeFile(home.path() / "VexaC", "x");
        }
        startHost(generatedModel(1, 1));
        if (!c.plainFileInTheWay) {
            ASSERT_FALSE(std::filesystem::exists(home.path() / "VexaC"));
            answerClick(5); // Cancel
        }
        EXPECT_EQ(host->runMenuCommand("Setting"), NoError);
        EXPECT_EQ(modals(c.shown).size(), 1u);
        EXPECT_EQ(modals(vexac::dlg::Settings).size() + modals(vexac::dlg::SettingsDenied).size(), 1u);
        EXPECT_EQ(std::filesystem::is_directory(home.path() / "VexaC"), !c.plainFileInTheWay);
        const std::vector<std::string> events = channel->names();
        EXPECT_EQ(std::count(events.begin(), events.end(), "ga:P_ac_settings"), 1);
        host.reset();
        std::filesystem::remove_all(home.path() / "VexaC");
        channel = std::make_shared<RecordingChannel>();
        analytics::setChannel(channel);
    }
}

} // namespace
} // namespace live_test
