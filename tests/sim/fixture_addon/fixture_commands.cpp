// The fixture's menu commands.

#include "fixture.hpp"

#include "DG.hpp"

#include <fstream>
#include <thread>

namespace fixture {

// Carries out the menu commands. commandHandler picks a function by command id; that function
// calls the host or opens a dialog, and its outcome goes to the journal, an alert or the returned
// code. Several commands return NoError whatever the host answered, so a caller has to read the
// journal to learn how the call went. Most work ends before the handler returns, but a task posted
// to the main thread and the background export finish later. The three functions declared here are
// defined beside their dialog classes, outside the unnamed namespace, so that this file can link
// to them.
GSErrCode showMessage();
GSErrCode editText();
GSErrCode stuckDialog();

namespace {

GSErrCode chooseFile() {
    DG::FileDialog dialog(DG::FileDialog::Save);
    dialog.SetTitle("Save Fixture");
    if (!dialog.Invoke()) {
        journal("file cancelled");
        return APIERR_CANCEL;
    }
    const std::filesystem::path path = dialog.GetSelectedFile().ToFsPath();
    // The stream is a temporary that closes at the end of this statement, so the text is on its
    // way to disk before the journal names the file. An existing file at that path is truncated.
    std::ofstream(path) << "written by the fixture\n";
    journal("file " + path.string());
    return NoError;
}

GSErrCode chooseFolder() {
    DG::FolderDialog dialog;
    dialog.SetTitle("Pick Folder");
    journal(dialog.Invoke() ? "folder " + dialog.GetFolder().ToFsPath().string()
                            : std::string("folder cancelled"));
    return NoError;
}

// A worker thread asks the host for the active window itself, and is done before the command returns.
GSErrCode probeFromWorker() {
    GSErrCode result = NoError;
    // The lambda writes result through a reference to this stack frame. The join below must
    // therefore come before codeText reads it and before the function returns.
    std::thread worker([&] {
        API_WindowInfo window;
        result = Host::getCurrentWindow(&window);
    });
    worker.join();
    journal("worker getCurrentWindow " + codeText(result));
    return NoError;
}

// A worker thread posts a task; the host runs it later on its main thread.
GSErrCode postFromThread() {
    std::thread worker([] {
        // The task captures nothing, because it can run after both the worker and this function
        // have ended. It compares its thread with the one that ran Initialize, and reports through
        // an alert.
        const GSErrCode posted = Host::postToMainThread([] {
            const bool onMain = std::this_thread::get_id() == mainThread();
            DGAlert(-3, "Task", onMain ? "task ran on the main thread" : "task ran on another thread", "",
                    "OK");
        });
        journal("posted " + codeText(posted));
    });
    worker.join();
    return NoError;
}

// Steps the value from 1 to 5 and asks about cancelling after each step. A cancel seen after the
// third step journals "progress cancelled at 3" and skips the rest. Both ways out close the
// window, so none stays open.
GSErrCode runProgress() {
    openProgressWindow("Fixture Work", 1, 0);
    startProgressPhase("counting", 5, true);
    for (int i = 1; i <= 5; ++i) {
        setProgressValue(i);
        if (isProgressCanceled() == APIERR_CANCEL) {
            closeProgressWindow();
            journal("progress cancelled at " + std::to_string(i));
            return APIERR_CANCEL;
        }
    }
    closeProgressWindow();
    journal("progress done");
    return NoError;
}

GSErrCode probeSlots() {
    std::vector<API_Guid> walls;
    const GSErrCode listed = Host::getElementList(1, &walls);
    API_WindowInfo window;
    const GSErrCode windowResult = Host::getCurrentWindow(&window);
    // Both codes are journaled even when a call failed; the count is then simply what the vector
    // holds.
    journal("getElementList " + codeText(listed) + " " + std::to_string(walls.size()) + " wall(s)");
    journal("getCurrentWindow " + codeText(windowResult) + " kind " + std::to_string(window.typeID));
    return NoError;
}

GSErrCode toggleCheck() {
    const API_MenuItemRef ref{ToggleCheckCmd, 1};
    std::uint32_t flags = 0;
    GSErrCode result = Host::getMenuItemFlags(ref, &flags);
    // The XOR flips the checked bit alone, which is why the current flags are read first: the
    // disabled bit and the others go back as they were. The codes are joined with OR, so a result
    // other than NoError tells that a call failed, not which one.
    result |= Host::setMenuItemFlags(ref, flags ^ API_MenuItemChecked);
    return result;
}

GSErrCode enableToggle() {
    const API_MenuItemRef ref{ToggleCheckCmd, 1};
    std::uint32_t flags = 0;
    GSErrCode result = Host::getMenuItemFlags(ref, &flags);
    // Clears the disabled bit on the item of ToggleCheckCmd, not on this command's own item.
    // Running it again leaves the flags unchanged.
    result |= Host::setMenuItemFlags(ref, flags & ~API_MenuItemDisabled);
    return result;
}

} // namespace

GSErrCode commandHandler(const API_MenuParams* params) {
    // Each command answers for item 1 only; another index is refused before the id is looked at.
    if (params->menuItemRef.itemIndex != 1) {
        return APIERR_GENERAL;
    }
    switch (params->menuItemRef.menuResID) {
    case ShowMessageCmd:
        // This handler goes through the host's callCommand with a name, while the other cases call
        // their function directly.
        return Host::callCommand("Fixture Message", showMessage);
    case EditTextCmd:
        return editText();
    case StuckDialogCmd:
        return stuckDialog();
    case ChooseFileCmd:
        return chooseFile();
    case ChooseFolderCmd:
        return chooseFolder();
    case PostFromThreadCmd:
        return postFromThread();
    case ProgressCmd:
        return runProgress();
    case ProbeSlotsCmd:
        return probeSlots();
    case StartTrackingCmd:
        return startTracking();
    case StopTrackingCmd:
        return stopTracking();
    case ToggleCheckCmd:
        return toggleCheck();
    case EnableToggleCmd:
        return enableToggle();
    case FloorOnlyCmd:
        journal("floor only");
        return NoError;
    case FollowCameraCmd:
        return followCamera();
    case BackgroundExportCmd:
        return startBackgroundExport();
    case IgnoreNewElementsCmd:
        return ignoreNewElements();
    case ParallelReadCmd:
        return readModelInParallel();
    case ProbeFromWorkerCmd:
        return probeFromWorker();
    case ReportCmd:
        DGAlert(-3, "Report", GS::UniString(journalText()), "", "OK");
        return NoError;
    default:
        return APIERR_GENERAL;
    }
}

} // namespace fixture
