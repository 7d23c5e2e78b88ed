/*
 * Answers the dialog toolkit's calls to its host with values that a test has set, and records what
 * was asked so that the test can check it. ScriptedHostUI is that host; DialogFixture registers
 * the dialog resources, installs the interface by pointer and undoes both after each test. A test
 * sets a script or an answer first, then invokes a dialog, then reads the counters and lists.
 */
#pragma once
// A scripted host user interface and a dialog resource module for the dialog toolkit's tests.

#include "DG.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

// Stands in for the person at the screen: modal runs follow `script`; choosers and alerts answer
// what the test sets.
class ScriptedHostUI : public DG::HostUI {
public:
    // The modal run lasts as long as this call. The running state is noted before the script acts,
    // and an empty script returns at once, like a host that gives up.
    void RunModal(DG::ModalDialog& dialog) override {
        ++modalRuns;
        runningSeen = dialog.IsRunning();
        if (script) {
            script(dialog);
        }
    }
    void PaletteVisibilityChanged(DG::Palette&, bool visible) override { visibility.push_back(visible); }
    std::int16_t Alert(const DG::AlertRequest& alert) override {
        alerts.push_back(alert);
        return alertAnswer;
    }
    std::optional<IO::Location> ChooseFile(const DG::FileDialog& dialog) override {
        fileDialogTitles.push_back(dialog.GetTitle().ToUtf8());
        return fileAnswer;
    }
    std::optional<IO::Location> ChooseFolder(const DG::FolderDialog&) override { return folderAnswer; }

    std::function<void(DG::ModalDialog&)> script;
    int modalRuns = 0;
    bool runningSeen = false;
    std::vector<bool> visibility;
    std::vector<DG::AlertRequest> alerts;
    std::int16_t alertAnswer = 1;
    std::vector<std::string> fileDialogTitles;
    // An empty value means that the user cancelled the chooser.
    std::optional<IO::Location> fileAnswer, folderAnswer;
};

inline constexpr std::int16_t TestDialogId = 100;
inline constexpr std::int16_t TestPaletteId = 200;

// Registers the test dialogs and installs the scripted interface for one test.
class DialogFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Items carry no id here: it is their position counted from 1, so Save is 1, the path
        // field 4 and Cancel 6. Reordering them breaks the tests.
        module = RS::registerResourceModule(RS::parseModuleResources(R"({
          "dialogs": [
            {"id": 100, "width": 300, "height": 160, "title": "Settings", "defaultItem": 1, "items": [
              {"kind": "button", "rect": [140, 120, 56, 28], "text": "Save"},
              {"kind": "leftText", "rect": [20, 34, 94, 20], "text": "Textures Folder"},
              {"kind": "iconPushCheck", "rect": [0, 0, 32, 32], "icon": 32512},
              {"kind": "textEdit", "rect": [20, 68, 205, 20], "text": "/tmp/textures"},
              {"kind": "iconButton", "rect": [240, 65, 24, 24], "icon": 6, "standardIcon": true},
              {"kind": "button", "rect": [210, 120, 56, 28], "text": "Cancel"}
            ]},
            {"id": 200, "palette": true, "width": 285, "height": 32, "title": "VexaC palette", "items": [
              {"kind": "iconPushCheck", "rect": [0, 0, 32, 32], "icon": 32512}
            ]}
          ]})"));
        DG::SetHostUI(&ui);
    }
    void TearDown() override {
        // The toolkit holds a plain pointer to ui, so it is cleared before the fixture and its
        // members go away.
        DG::SetHostUI(nullptr);
        RS::unregisterResourceModule(module);
    }

    GSResModule module = InvalidResModule;
    ScriptedHostUI ui;
};
