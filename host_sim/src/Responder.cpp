/*
 * Plays the user's part for windows that an add-on opens in the simulated host: it answers modal
 * dialogs, alerts and file or folder choosers and writes what happened to the transcript. Scripted
 * answers wait in one queue and are used strictly from the front; when the front one does not fit
 * the window, or none is left, configured defaults decide. Actions registered in advance run once,
 * after a matching dialog or alert appears and before it takes an answer, so they can still queue
 * that answer. The queue, the records, the palette list and the waiting actions share
 * responderMutex, which is released before any callback runs or transcript line is written.
 */
#include "sim/Responder.hpp"

#include "FTM.hpp"
#include "sim/TextUtil.hpp"
#include "sim/os/Utf8Path.hpp"

#include <algorithm>

namespace sim {

namespace {

// Looks an item up by id in the panel's template. The result points into the template's own item
// list, so it must not be kept beyond the template; nullptr means no template or no such id.
const RS::ItemTemplate* templateItem(const DG::Panel& panel, std::int16_t id) {
    const RS::DialogTemplate* layout = panel.Template();
    if (layout == nullptr) {
        return nullptr;
    }
    const auto it = std::find_if(layout->items.begin(), layout->items.end(),
                                 [&](const RS::ItemTemplate& t) { return t.id == id; });
    return it == layout->items.end() ? nullptr : &*it;
}

// A snapshot of one dialog item. The text, kind and icon are copies that go stale once an action
// changes the dialog, which is why act and the default choice each build a new list.
struct ItemView {
    std::int16_t id = 0;
    RS::ItemKind kind = RS::ItemKind::Button;
    std::string text;
    std::int32_t icon = 0;
    DG::Item* object = nullptr; // the add-on's item object; nullptr when it made none for this id
};

// Merges two sources for the ids from 1 up to and including the item count. A live object wins
// over the template, so text the add-on has changed at run time is what gets shown and matched.
std::vector<ItemView> itemsOf(const DG::Panel& panel) {
    std::vector<ItemView> out;
    for (std::int16_t id = 1; id <= panel.GetItemCount(); ++id) {
        ItemView view;
        view.id = id;
        view.object = panel.GetItem(id);
        const RS::ItemTemplate* layout = templateItem(panel, id);
        if (view.object != nullptr) {
            view.kind = view.object->GetKind();
            view.text = view.object->GetText().ToUtf8();
            view.icon = view.object->GetIcon();
        } else if (layout != nullptr) {
            view.kind = layout->kind;
            view.text = layout->text.ToUtf8();
            view.icon = layout->icon;
        } else {
            // An id with neither an object nor a template entry is left out, so a position in the
            // result is not an id: with ids 1 and 3 present, id 3 sits at index 1. Search by id
            // instead of indexing.
            continue;
        }
        out.push_back(std::move(view));
    }
    return out;
}

// A button without text still needs a name in the transcript, so its icon number stands in: icon
// 120 gives "icon 120".
std::string buttonName(const ItemView& item) {
    return item.text.empty() ? "icon " + std::to_string(item.icon) : item.text;
}

std::string kindName(Answer::Kind kind) {
    switch (kind) {
    case Answer::Kind::Click:
        return "click";
    case Answer::Kind::Type:
        return "type";
    case Answer::Kind::Close:
        return "close";
    case Answer::Kind::Cancel:
        return "cancel";
    case Answer::Kind::File:
        return "file";
    case Answer::Kind::Folder:
        return "folder";
    case Answer::Kind::Alert:
        return "alert";
    }
    return "?";
}

} // namespace

// Wording for the transcript, close to the scenario's own syntax. A click is shown by number when
// item is above zero and otherwise by its quoted label, the same test act uses to find the item.
std::string Answer::describe() const {
    switch (kind) {
    case Kind::Click:
        return item > 0 ? "click " + std::to_string(item) : "click " + quote(text);
    case Kind::Type:
        return "type " + std::to_string(item) + " " + quote(text);
    case Kind::File:
    case Kind::Folder:
        return kindName(kind) + " " + quote(text);
    case Kind::Alert:
        return "alert " + std::to_string(item);
    default:
        return kindName(kind);
    }
}

// Finds text as a case-sensitive substring of the title, a text or a button name. An empty text is
// found in any title and therefore matches every record.
bool DialogRecord::mentions(std::string_view text) const {
    if (title.find(text) != std::string::npos) {
        return true;
    }
    const auto has = [&](const std::string& s) { return s.find(text) != std::string::npos; };
    return std::any_of(texts.begin(), texts.end(), has) || std::any_of(buttons.begin(), buttons.end(), has);
}

Responder::Responder(Transcript& transcript, const MainThreadQueue& mainThread, ResponderDefaults defaults)
    : transcript(transcript), mainThread(mainThread), config(std::move(defaults)) {}

// Tells the caller whether to give up. A call off the main thread is logged as an error in either
// case, but true is returned only when the configuration asks for refusal; otherwise the window
// goes on as usual.
bool Responder::refusedOffMainThread(const std::string& what) {
    if (mainThread.isMainThread()) {
        return false;
    }
    transcript.add(LineKind::Error, what + " asked for on " + callingThreadText() +
                                        ", not the host's main thread" +
                                        (config.refuseOffMainThread ? ": refused" : ""));
    return config.refuseOffMainThread;
}

// Removes and returns the front answer if its kind is in fitting. An answer of another kind stays
// queued for a later window and is described in mismatch; with an empty queue mismatch is left
// untouched, so callers can tell the two cases apart.
std::optional<Answer> Responder::takeAnswer(std::initializer_list<Answer::Kind> fitting,
                                            std::string* mismatch) {
    std::lock_guard lock(responderMutex);
    if (answers.empty()) {
        return std::nullopt;
    }
    // Only the front is examined. Searching deeper would let a later answer overtake an earlier
    // one and break the order in which the script gave them.
    if (std::find(fitting.begin(), fitting.end(), answers.front().kind) == fitting.end()) {
        *mismatch = answers.front().describe();
        return std::nullopt;
    }
    Answer answer = answers.front();
    answers.pop_front();
    return answer;
}

// Returns the index of the new record. Records are only ever appended here, so the index still
// points to the same dialog after nested windows have added their own records behind it.
std::size_t Responder::addRecord(DialogRecord record) {
    std::lock_guard lock(responderMutex);
    dialogs.push_back(std::move(record));
    return dialogs.size() - 1;
}

// The index has to come from addRecord; it is not range-checked.
void Responder::setOutcome(std::size_t index, std::string outcome) {
    std::lock_guard lock(responderMutex);
    dialogs[index].outcome = std::move(outcome);
}

// One action on a modal dialog. Returns false when the action could not be carried out.
bool Responder::act(DG::ModalDialog& dialog, const Answer& answer, bool byDefault) {
    const std::string prefix = std::to_string(dialog.GetResId()) + ": ";
    const std::string suffix = byDefault ? " (default)" : "";
    // Read again for each action, since the previous one may have changed texts or created items.
    const std::vector<ItemView> items = itemsOf(dialog);
    switch (answer.kind) {
    case Answer::Kind::Click: {
        // A positive item number selects by id and ignores the text; otherwise the first item
        // whose text sameLabel accepts wins, so with two equal labels the lower id is clicked.
        const auto it = std::find_if(items.begin(), items.end(), [&](const ItemView& item) {
            return answer.item > 0 ? item.id == answer.item : sameLabel(item.text, answer.text);
        });
        const std::int16_t id = it == items.end() ? answer.item : it->id;
        const std::string name = it == items.end() ? std::string() : " " + quote(buttonName(*it));
        // The first test short-circuits, so the dialog is never asked to click an item that was
        // not found. The caller ignores the false result: a failed click has already used up its
        // answer and one of the allowed actions.
        if (it == items.end() || !dialog.HostClickItem(id)) {
            transcript.add(LineKind::Error, prefix + answer.describe() + ": no such item, or it is disabled");
            return false;
        }
        transcript.add(LineKind::Dialog, prefix + "click " + std::to_string(id) + name + suffix);
        return true;
    }
    case Answer::Kind::Type:
        if (!dialog.HostTypeText(answer.item, GS::UniString(answer.text))) {
            transcript.add(LineKind::Error,
                           prefix + answer.describe() + ": no such edit item, or it is disabled");
            return false;
        }
        transcript.add(LineKind::Dialog, prefix + answer.describe());
        return true;
    // Close and Cancel both arrive here and act alike, through the close box. Returning true means
    // only that the box was used; RunModal checks for itself whether the dialog now wants to
    // close.
    default:
        dialog.HostCloseBox();
        transcript.add(LineKind::Dialog, prefix + "close box" + suffix);
        return true;
    }
}

// Shows a modal dialog by logging its contents, then performs one action at a time until the
// dialog requests its close. It blocks the caller like a real modal loop, and actions run from
// here may open further dialogs, so it can be re-entered.
void Responder::RunModal(DG::ModalDialog& dialog) {
    if (refusedOffMainThread("dialog " + std::to_string(dialog.GetResId()))) {
        return; // not shown: the dialog ends without a close request, as cancelled
    }
    DialogRecord record;
    record.kind = DialogRecord::Kind::Modal;
    record.id = dialog.GetResId();
    record.title = dialog.GetTitle().ToUtf8();
    std::string line = std::to_string(record.id) + " " + quote(record.title) + ":";
    for (const ItemView& item : itemsOf(dialog)) {
        // Button-like items go to record.buttons, static and edit texts to record.texts; those two
        // lists are what mentions searches. Other kinds leave no trace in the record or the
        // transcript.
        switch (item.kind) {
        case RS::ItemKind::Button:
        case RS::ItemKind::IconButton:
        case RS::ItemKind::IconPushCheck:
            record.buttons.push_back(buttonName(item));
            line += " [" + buttonName(item) + "]";
            break;
        case RS::ItemKind::LeftText:
            record.texts.push_back(item.text);
            line += " " + quote(item.text);
            break;
        case RS::ItemKind::TextEdit:
            record.texts.push_back(item.text);
            line += " edit " + quote(item.text);
            break;
        default:
            break;
        }
    }
    // The record is stored before the open actions run, so a step executed by one of them already
    // finds this dialog in records(). Its outcome is filled in through index once the dialog has
    // closed.
    const std::size_t index = addRecord(record);
    transcript.add(LineKind::Dialog, line);
    runOpenActions(record);

    int actions = 0;
    while (!dialog.IsCloseRequested()) {
        // The limit ends dialogs that never close, such as one that rejects its default button
        // each time. With a limit of 3, passes see 0, 1 and 2 and act; the fourth sees 3 and
        // closes the dialog.
        if (actions++ >= config.modalActionLimit) {
            transcript.add(LineKind::Error, "dialog " + std::to_string(record.id) + " still open after " +
                                                std::to_string(config.modalActionLimit) +
                                                " actions; closed with its close box");
            dialog.HostCloseBox();
            // The add-on may react to the close box by keeping the dialog open, so a cancel
            // request is posted as well. The loop is left either way.
            if (!dialog.IsCloseRequested()) {
                dialog.PostCloseRequest(DG::Cancel);
            }
            break;
        }
        std::string mismatch;
        if (const std::optional<Answer> answer = takeAnswer(
                {Answer::Kind::Click, Answer::Kind::Type, Answer::Kind::Close, Answer::Kind::Cancel},
                &mismatch)) {
            // The result is not needed: if the action failed or left the dialog open, the next
            // pass tries the next answer or the default.
            act(dialog, *answer, false);
            continue;
        }
        // The default: the template's default item, else the first enabled push button, else accept.
        const std::vector<ItemView> items = itemsOf(dialog);
        const RS::DialogTemplate* layout = dialog.Template();
        auto target = std::find_if(items.begin(), items.end(), [&](const ItemView& item) {
            return layout != nullptr && layout->defaultItem > 0 && item.id == layout->defaultItem &&
                   item.object != nullptr && item.object->IsEnabled();
        });
        // The template's default item may be of any kind, but this fallback considers plain
        // buttons only, so icon buttons are not pressed by default. Both searches need a live
        // object, because an item known only from the template cannot report whether it is
        // enabled.
        if (target == items.end()) {
            target = std::find_if(items.begin(), items.end(), [](const ItemView& item) {
                return item.kind == RS::ItemKind::Button && item.object != nullptr &&
                       item.object->IsEnabled();
            });
        }
        if (target != items.end()) {
            // The kind is not set, so this depends on a new Answer starting out as a click; with
            // another initial kind act would take a different branch.
            Answer click;
            click.item = target->id;
            act(dialog, click, true);
        } else {
            dialog.PostCloseRequest(DG::Accept);
            transcript.add(LineKind::Dialog, std::to_string(record.id) + ": closed with accept (default)");
        }
        // Answers for a different window stay at the front and would be reported on each pass, so
        // the note is limited to the first one, when actions has just become 1.
        if (!mismatch.empty() && actions == 1) {
            transcript.add(LineKind::Dialog, std::to_string(record.id) + ": the next answer (" + mismatch +
                                                 ") is for another kind of window");
        }
    }
    // Any response other than Accept counts as cancel, including one the add-on defined itself.
    const std::string outcome = dialog.GetResponse() == DG::Accept ? "accept" : "cancel";
    setOutcome(index, outcome);
    transcript.add(LineKind::Dialog, std::to_string(record.id) + " closed: " + outcome);
}

// Keeps the list of visible palettes current and logs the change. A call refused for its thread
// leaves the list as it was.
void Responder::PaletteVisibilityChanged(DG::Palette& palette, bool visible) {
    if (refusedOffMainThread("palette " + std::to_string(palette.GetResId()) +
                             (visible ? " shown" : " hidden"))) {
        return;
    }
    {
        std::lock_guard lock(responderMutex);
        // Removing first keeps one entry per palette even if it is reported shown twice, and moves
        // a palette shown again to the end of the list.
        std::erase(palettes, &palette);
        if (visible) {
            palettes.push_back(&palette);
        }
    }
    std::string line = std::to_string(palette.GetResId()) + " " + quote(palette.GetTitle()) +
                       (visible ? " shown" : " hidden");
    if (visible) {
        for (const DG::Item* item : palette.Items()) {
            // Builds one bracket per item: an enabled plain item 4 gives " [4]", a disabled,
            // unchecked check item 2 gives " [2 disabled unchecked]".
            line += " [" + std::to_string(item->GetId()) + (item->IsEnabled() ? "" : " disabled");
            if (const auto* check = dynamic_cast<const DG::PushCheck*>(item); check != nullptr) {
                line += check->IsChecked() ? " checked" : " unchecked";
            }
            line += "]";
        }
    }
    transcript.add(LineKind::Palette, line);
}

// Logs the state after the change, for example "300 item 2: enabled, checked" for palette 300. The
// check state appears only for items that are a PushCheck.
void Responder::PaletteItemChanged(DG::Palette& palette, DG::Item& item) {
    std::string state = item.IsEnabled() ? "enabled" : "disabled";
    if (const auto* check = dynamic_cast<const DG::PushCheck*>(&item); check != nullptr) {
        state += check->IsChecked() ? ", checked" : ", unchecked";
    }
    transcript.add(LineKind::Palette, std::to_string(palette.GetResId()) + " item " +
                                          std::to_string(item.GetId()) + ": " + state);
}

// Returns the number of the chosen button, 1 to 3, taken from a scripted answer or else button 1.
// The value 0 is kept for a refused call.
std::int16_t Responder::Alert(const DG::AlertRequest& alert) {
    if (refusedOffMainThread("alert " + quote(alert.title))) {
        return 0; // no button was chosen
    }
    DialogRecord record;
    record.kind = DialogRecord::Kind::Alert;
    record.alertType = alert.type;
    record.title = alert.title.ToUtf8();
    record.texts = {alert.largeText.ToUtf8(), alert.smallText.ToUtf8()};
    std::string line =
        "type " + std::to_string(alert.type) + " " + quote(record.title) + ": " + quote(alert.largeText);
    if (!alert.smallText.IsEmpty()) {
        line += " " + quote(alert.smallText);
    }
    // Empty buttons are skipped, so positions in record.buttons are not button numbers: with only
    // buttons 1 and 3 labelled, button 3 is at index 1.
    for (const GS::UniString* button : {&alert.button1, &alert.button2, &alert.button3}) {
        if (!button->IsEmpty()) {
            record.buttons.push_back(button->ToUtf8());
            line += " [" + button->ToUtf8() + "]";
        }
    }
    // Unlike in RunModal, the record is added only after the answer is known. An open action
    // therefore does not find this alert in records() yet, and windows it opens are recorded ahead
    // of it.
    runOpenActions(record);
    std::string mismatch;
    std::int16_t chosen = 1;
    bool byDefault = true;
    if (const std::optional<Answer> answer = takeAnswer({Answer::Kind::Alert}, &mismatch)) {
        chosen = answer->item;
        byDefault = false;
    }
    const GS::UniString* buttons[] = {&alert.button1, &alert.button2, &alert.button3};
    // The range tests must come before the array access, as chosen - 1 is the index. The check
    // only reports: the number is still recorded and returned to the add-on.
    if (chosen < 1 || chosen > 3 || buttons[chosen - 1]->IsEmpty()) {
        transcript.add(LineKind::Error,
                       "alert " + quote(record.title) + " has no button " + std::to_string(chosen));
    }
    record.outcome = "button " + std::to_string(chosen);
    addRecord(record);
    transcript.add(LineKind::Alert, line + " -> " + std::to_string(chosen) + (byDefault ? " (default)" : ""));
    return chosen;
}

// Decides in this order: a fitting scripted answer, then for save dialogs the configured file,
// then cancellation. An open dialog without an answer is thus always cancelled, which the caller
// sees as nullopt.
std::optional<IO::Location> Responder::ChooseFile(const DG::FileDialog& dialog) {
    if (refusedOffMainThread("file chooser " + quote(dialog.GetTitle()))) {
        return std::nullopt;
    }
    DialogRecord record;
    record.kind = DialogRecord::Kind::FileChooser;
    record.title = dialog.GetTitle().ToUtf8();
    std::string filters;
    for (const FTM::TypeID& type : dialog.GetFilters()) {
        FTM::FileType fileType;
        // Types the manager does not know are left out of the list; two known ones are joined as
        // "*.a, *.b".
        if (FTM::FileTypeManager::GetType(type, &fileType)) {
            filters += (filters.empty() ? "" : ", ") + std::string("*.") + fileType.extension;
        }
    }
    const bool save = dialog.GetType() == DG::FileDialog::Save;
    std::string mismatch;
    std::optional<std::filesystem::path> chosen;
    std::string how = " (default)";
    if (const std::optional<Answer> answer =
            takeAnswer({Answer::Kind::File, Answer::Kind::Cancel, Answer::Kind::Close}, &mismatch)) {
        // Cleared for a scripted cancel as well, so "(default)" in the transcript always means
        // that no answer was taken.
        how.clear();
        if (answer->kind == Answer::Kind::File) {
            chosen = sim::os::pathFromUtf8(answer->text);
        }
    } else if (save && config.saveFile) {
        chosen = config.saveFile;
    }
    record.outcome = chosen ? sim::os::utf8Of(*chosen) : "cancelled";
    addRecord(record);
    transcript.add(LineKind::Dialog, std::string(save ? "save-file" : "open-file") + " chooser " +
                                         quote(record.title) + (filters.empty() ? "" : " (" + filters + ")") +
                                         " -> " + (chosen ? quote(sim::os::utf8Of(*chosen)) : "cancelled") +
                                         how);
    if (!chosen) {
        return std::nullopt;
    }
    return IO::Location(*chosen);
}

// Works like ChooseFile, except that the configured folder applies to any folder chooser left
// without an answer.
std::optional<IO::Location> Responder::ChooseFolder(const DG::FolderDialog& dialog) {
    if (refusedOffMainThread("folder chooser " + quote(dialog.GetTitle()))) {
        return std::nullopt;
    }
    DialogRecord record;
    record.kind = DialogRecord::Kind::FolderChooser;
    record.title = dialog.GetTitle().ToUtf8();
    std::string mismatch;
    std::optional<std::filesystem::path> chosen;
    std::string how = " (default)";
    if (const std::optional<Answer> answer =
            takeAnswer({Answer::Kind::Folder, Answer::Kind::Cancel, Answer::Kind::Close}, &mismatch)) {
        how.clear();
        if (answer->kind == Answer::Kind::Folder) {
            chosen = sim::os::pathFromUtf8(answer->text);
        }
    } else if (config.folder) {
        chosen = config.folder;
    }
    record.outcome = chosen ? sim::os::utf8Of(*chosen) : "cancelled";
    addRecord(record);
    transcript.add(LineKind::Dialog, "folder chooser " + quote(record.title) + " -> " +
                                         (chosen ? quote(sim::os::utf8Of(*chosen)) : "cancelled") + how);
    if (!chosen) {
        return std::nullopt;
    }
    return IO::Location(*chosen);
}

// Registers an action for the next modal dialog with this id. It runs once; the empty text is a
// placeholder, since dialogs are matched by id alone.
void Responder::whenDialogOpens(std::int16_t id, std::function<void()> action) {
    std::lock_guard lock(responderMutex);
    openActions.push_back(OpenAction{DialogRecord::Kind::Modal, id, {}, std::move(action)});
}

// Alerts have no id to go by, so the 0 is a placeholder and the match is made by mentions on
// title, texts and buttons.
void Responder::whenAlertOpens(std::string text, std::function<void()> action) {
    std::lock_guard lock(responderMutex);
    openActions.push_back(OpenAction{DialogRecord::Kind::Alert, 0, std::move(text), std::move(action)});
}

// Empties the waiting list and returns a label for each action that never ran, such as "dialog
// 300", so the caller can report what did not open.
std::vector<std::string> Responder::dropOpenActions() {
    std::lock_guard lock(responderMutex);
    std::vector<std::string> windows;
    for (const OpenAction& waiting : openActions) {
        windows.push_back(waiting.kind == DialogRecord::Kind::Modal ? "dialog " + std::to_string(waiting.id)
                                                                    : "alert " + quote(waiting.text));
    }
    openActions.clear();
    return windows;
}

// Runs the actions waiting for this window, in the order they were registered. They are taken off
// the list before the first one starts, so a nested window cannot trigger them again, and an
// action registered meanwhile waits for a later window.
void Responder::runOpenActions(const DialogRecord& shown) {
    std::vector<std::function<void()>> due;
    {
        std::lock_guard lock(responderMutex);
        const auto fits = [&](const OpenAction& waiting) {
            return waiting.kind == shown.kind &&
                   (shown.kind == DialogRecord::Kind::Modal ? waiting.id == shown.id
                                                            : shown.mentions(waiting.text));
        };
        for (OpenAction& waiting : openActions) {
            if (fits(waiting)) {
                // Moving the function out leaves kind, id and text untouched, so fits still
                // selects the same entries for the erase below.
                due.push_back(std::move(waiting.action));
            }
        }
        std::erase_if(openActions, fits);
    }
    // Outside the lock: the actions show windows and answer them in turn.
    for (const std::function<void()>& action : due) {
        action();
    }
}

void Responder::queueAnswer(Answer answer) {
    std::lock_guard lock(responderMutex);
    answers.push_back(std::move(answer));
}

std::vector<Answer> Responder::pendingAnswers() const {
    std::lock_guard lock(responderMutex);
    return {answers.begin(), answers.end()};
}

// Copies and clears under one lock, so an answer queued from another thread is either returned
// here or still pending, never lost between the two.
std::vector<Answer> Responder::dropAnswers() {
    std::lock_guard lock(responderMutex);
    std::vector<Answer> out(answers.begin(), answers.end());
    answers.clear();
    return out;
}

// Returns a copy, so the caller can walk it while further windows add records. A dialog still open
// is included without its final outcome.
std::vector<DialogRecord> Responder::records() const {
    std::lock_guard lock(responderMutex);
    return dialogs;
}

std::size_t Responder::recordCount() const {
    std::lock_guard lock(responderMutex);
    return dialogs.size();
}

// Only the list is copied. The palettes belong to others, so the pointers are good only as long as
// those objects live.
std::vector<DG::Palette*> Responder::visiblePalettes() const {
    std::lock_guard lock(responderMutex);
    return palettes;
}

// Drops the pointers without hiding the palettes or logging anything; afterwards visiblePalettes
// returns an empty list until one is shown again.
void Responder::forgetPalettes() {
    std::lock_guard lock(responderMutex);
    palettes.clear();
}

} // namespace sim
