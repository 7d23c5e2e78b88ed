#pragma once
// The simulated host's user interface: every dialog, alert and file or folder chooser the add-on shows
// is written to the transcript and answered, by the next scripted answer when it fits that kind of
// window, otherwise by a default:
// - a modal dialog: a click on its default item, else on its first enabled push button, else a close
//   with the accept response; a dialog still open after a bounded number of actions is closed with its
//   close box and the problem is reported as an error line;
// - an alert: its first button;
// - a save-file chooser: the configured save file, else cancelled; a folder chooser: the configured
//   folder, else cancelled; other file choosers: cancelled.
// It also keeps the list of visible palettes. A window asked for off the host's main thread is an error
// line; in strict mode it is refused as well (a dialog is not shown, an alert answers 0, a chooser is
// cancelled, a palette change is ignored).

#include "DG.hpp"
#include "sim/MainThreadQueue.hpp"
#include "sim/Transcript.hpp"

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace sim {

struct Answer {
    enum class Kind {
        Click,  // click item `item` (or the item whose text is `text`) of a modal dialog
        Type,   // type `text` into edit item `item` of a modal dialog
        Close,  // the close box of a modal dialog; cancels a chooser
        Cancel, // cancels a chooser; the close box of a modal dialog
        File,   // a file chooser picks `text`
        Folder, // a folder chooser picks `text`
        Alert,  // an alert's button `item` (1-based)
    };
    Kind kind = Kind::Click;
    std::int16_t item = 0;
    std::string text;

    std::string describe() const;
};

struct DialogRecord {
    enum class Kind { Modal, Alert, FileChooser, FolderChooser };
    Kind kind = Kind::Modal;
    std::int16_t id = 0; // dialog resource id (modal dialogs)
    std::string title;
    std::vector<std::string> texts;   // static texts, edit contents, alert texts
    std::vector<std::string> buttons; // push buttons (text, or "icon N")
    std::string outcome;              // "accept", "cancel", "button 1", a path, "cancelled"
    std::int16_t alertType = 0;       // alerts: the type the add-on asked for

    // Whether the title, a text or a button contains `text`.
    bool mentions(std::string_view text) const;
};

struct ResponderDefaults {
    std::optional<std::filesystem::path> saveFile;
    std::optional<std::filesystem::path> folder;
    int modalActionLimit = 12;
    bool refuseOffMainThread = true; // strict mode
};

class Responder : public DG::HostUI {
public:
    Responder(Transcript& transcript, const MainThreadQueue& mainThread, ResponderDefaults defaults);

    void RunModal(DG::ModalDialog& dialog) override;
    void PaletteVisibilityChanged(DG::Palette& palette, bool visible) override;
    void PaletteItemChanged(DG::Palette& palette, DG::Item& item) override;
    std::int16_t Alert(const DG::AlertRequest& alert) override;
    std::optional<IO::Location> ChooseFile(const DG::FileDialog& dialog) override;
    std::optional<IO::Location> ChooseFolder(const DG::FolderDialog& dialog) override;

    void queueAnswer(Answer answer);
    std::vector<Answer> pendingAnswers() const;
    // Drops the answers not used yet and returns them.
    std::vector<Answer> dropAnswers();

    std::vector<DialogRecord> records() const;
    std::size_t recordCount() const;

    std::vector<DG::Palette*> visiblePalettes() const;
    void forgetPalettes();

    ResponderDefaults& defaults() { return config; }

    // Work run from a modal window's event loop (the scenario's during-dialog and during-alert): when a
    // modal dialog `id` next opens, or an alert whose title, a text or a button contains `text`, once it
    // is shown and before it takes its first answer. Every waiting action that fits runs then, in the
    // order they were given, on the thread that showed the window.
    void whenDialogOpens(std::int16_t id, std::function<void()> action);
    void whenAlertOpens(std::string text, std::function<void()> action);
    // Drops the actions still waiting and describes their windows ("dialog 32611", "alert "Notice"").
    std::vector<std::string> dropOpenActions();

private:
    struct OpenAction {
        DialogRecord::Kind kind = DialogRecord::Kind::Modal;
        std::int16_t id = 0;
        std::string text;
        std::function<void()> action;
    };
    // Takes the waiting actions that fit this window, then runs them.
    void runOpenActions(const DialogRecord& shown);

    std::optional<Answer> takeAnswer(std::initializer_list<Answer::Kind> fitting, std::string* mismatch);
    // Writes the error line for a window asked for off the main thread; true when it is refused.
    bool refusedOffMainThread(const std::string& what);
    std::size_t addRecord(DialogRecord record);
    void setOutcome(std::size_t index, std::string outcome);
    bool act(DG::ModalDialog& dialog, const Answer& answer, bool byDefault);

    Transcript& transcript;
    const MainThreadQueue& mainThread;
    ResponderDefaults config;
    mutable std::mutex responderMutex; // guards answers, dialogs and palettes
    std::deque<Answer> answers;
    std::vector<DialogRecord> dialogs;
    std::vector<DG::Palette*> palettes;
    std::vector<OpenAction> openActions;
};

} // namespace sim
