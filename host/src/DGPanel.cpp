// Panels: dialogs and palettes built from dialog resources, and what the host does to them.

#include "DG.hpp"

#include <algorithm>
#include <mutex>
#include <typeinfo>

namespace DG {

namespace {

// Keeps each panel's list of items and turns host actions such as clicks, typing and close boxes
// into state changes and observer calls. A click finds its item by id, flips a check or recognises
// a button, then notifies the matching observers. A modal dialog runs inside the host's RunModal
// and takes its result from the last close request, while modeless panels report changes of
// visibility. Living palettes are also kept in one list shared by all threads, which this mutex
// guards.
std::mutex existingMutex;
std::vector<Palette*>& existingPalettes() {
    static std::vector<Palette*> palettes; // guarded by existingMutex
    return palettes;
}

template <typename T> bool contains(const std::vector<T*>& list, const T* value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// The exact typeid test keeps the resource kind from deciding for subclasses: a plain Item of kind
// Button counts, but another subclass does not, whatever its resource says.
bool isButton(Item& item) {
    if (dynamic_cast<Button*>(&item) != nullptr || dynamic_cast<IconButton*>(&item) != nullptr) {
        return true;
    }
    // A plain item answers as its resource says.
    return typeid(item) == typeid(Item) &&
           (item.GetKind() == RS::ItemKind::Button || item.GetKind() == RS::ItemKind::IconButton);
}

bool isTextEdit(Item& item) {
    return dynamic_cast<TextEdit*>(&item) != nullptr ||
           (typeid(item) == typeid(Item) && item.GetKind() == RS::ItemKind::TextEdit);
}

// Calls `call` on each observer of `item` that is an `Observer`. Observers may detach themselves or
// others, and items may go, while a notification runs: work on a copy and skip whoever has left.
template <typename Observer, typename Call>
void notifyItemObservers(const Panel& panel, Item* item, Call call) {
    const std::vector<ItemObserver*> snapshot = item->Observers();
    for (ItemObserver* observer : snapshot) {
        // The item is looked up by address before it is touched, because a callback may have
        // destroyed it, and a destroyed item has left this list. The panel itself must outlive the
        // loop, as its list is read on every round.
        if (!contains(panel.Items(), item)) {
            return;
        }
        // With observers A, B and C, if A detaches B, then B is skipped and C is still called. One
        // attached during the loop waits for the next event.
        if (!contains(item->Observers(), observer)) {
            continue;
        }
        if (auto* typed = dynamic_cast<Observer*>(observer); typed != nullptr) {
            call(*typed);
        }
    }
}

} // namespace

// ---------------------------------------------------------------- Panel

Panel::Panel(GSResModule resModule, std::int16_t resId, GSResModule)
    : resModule(resModule), resId(resId), resource(RS::loadDialog(resModule, resId)) {
    if (resource) {
        title = resource->title;
    }
}

Panel::~Panel() {
    for (Item* item : items) {
        item->panel = nullptr; // items that outlive their panel no longer report to it
    }
}

// Answers the highest id, not the number of items: ids 1, 2 and 7 give 7, and a panel with neither
// resource items nor registered ones gives 0.
std::int16_t Panel::GetItemCount() const {
    std::int16_t count = 0;
    if (resource) {
        for (const RS::ItemTemplate& t : resource->items) {
            count = std::max(count, t.id);
        }
    }
    for (const Item* item : items) {
        count = std::max(count, item->GetId());
    }
    return count;
}

Item* Panel::GetItem(std::int16_t itemId) const {
    const auto it =
        std::find_if(items.begin(), items.end(), [&](const Item* item) { return item->GetId() == itemId; });
    // Where two items share an id, the one registered first is found.
    return it == items.end() ? nullptr : *it;
}

void Panel::Attach(PanelObserver& observer) {
    if (!contains(panelObservers, &observer)) {
        panelObservers.push_back(&observer);
    }
}

void Panel::Detach(PanelObserver& observer) {
    std::erase(panelObservers, &observer);
}

void Panel::Register(Item& item) {
    items.push_back(&item);
}

void Panel::Unregister(Item& item) {
    std::erase(items, &item);
}

bool Panel::HostClickItem(std::int16_t itemId) {
    Item* item = GetItem(itemId);
    if (item == nullptr || !item->IsEnabled()) {
        return false;
    }
    if (auto* check = dynamic_cast<PushCheck*>(item); check != nullptr) {
        // The state flips before the observers are told, so they see the check as it is after the
        // click.
        check->SetState(!check->IsChecked());
        notifyItemObservers<CheckItemObserver>(*this, item, [item](CheckItemObserver& observer) {
            observer.CheckItemChanged(CheckItemChangeEvent(item));
        });
    } else if (isButton(*item)) {
        notifyItemObservers<ButtonItemObserver>(*this, item, [item](ButtonItemObserver& observer) {
            observer.ButtonClicked(ButtonClickEvent(item));
        });
    }
    // An enabled item that is neither a check nor a button also answers true, with no observer
    // called.
    return true;
}

bool Panel::HostTypeText(std::int16_t itemId, const GS::UniString& text) {
    Item* item = GetItem(itemId);
    if (item == nullptr || !item->IsEnabled() || !isTextEdit(*item)) {
        return false;
    }
    item->SetText(text);
    return true;
}

void Panel::HostCloseBox() {
    bool accepted = false;
    NotifyCloseRequest(&accepted);
}

void Panel::NotifyCloseRequest(bool* accepted) {
    bool all = true;
    const std::vector<PanelObserver*> snapshot = panelObservers;
    for (PanelObserver* observer : snapshot) {
        if (!contains(panelObservers, observer)) {
            continue;
        }
        // Each observer starts from true, so one that leaves the answer alone agrees. All are
        // asked even after a refusal: true, false, true gives false, and no observers at all gives
        // true.
        bool answer = true;
        observer->PanelCloseRequested(PanelCloseRequestEvent(this), &answer);
        all = all && answer;
    }
    if (accepted != nullptr) {
        *accepted = all;
    }
}

// ---------------------------------------------------------------- ModalDialog

ModalDialog::~ModalDialog() = default;

bool ModalDialog::Invoke() {
    HostUI* ui = GetHostUI();
    // The running test refuses a second Invoke from inside the first, which would otherwise reset
    // the outer dialog's response.
    if (!IsValid() || ui == nullptr || running) {
        return false;
    }
    // Cleared before the host runs the dialog, so an answer from an earlier Invoke cannot count
    // for this one.
    closeRequested = false;
    response = Cancel;
    running = true;
    // The destructor clears the flag on every way out, including an exception from RunModal, so
    // the dialog can be invoked again.
    struct RunningFlag {
        bool& flag;
        ~RunningFlag() { flag = false; }
    } runningFlag{running};
    ui->RunModal(*this);
    // If RunModal returns without a close request, the result is false, the same as for Cancel.
    return closeRequested && response == Accept;
}

void ModalDialog::PostCloseRequest(ModalResponse closeResponse) {
    // Only records the request, which Invoke reads after RunModal returns. The last call wins:
    // Accept followed by Cancel makes Invoke answer false.
    closeRequested = true;
    response = closeResponse;
}

void ModalDialog::HostCloseBox() {
    PostCloseRequest(Cancel);
}

// ---------------------------------------------------------------- ModelessBase, Palette

ModelessBase::~ModelessBase() = default;

void ModelessBase::BeginEventProcessing() {
    processing = true;
}

void ModelessBase::EndEventProcessing() {
    processing = false;
}

void ModelessBase::Show(std::int16_t) {
    if (!visible) {
        // The flag is set before the notification because Palette reads IsVisible there to tell
        // the host the new state.
        visible = true;
        VisibilityChanged();
    }
}

void ModelessBase::Hide() {
    if (visible) {
        visible = false;
        VisibilityChanged();
    }
}

Palette::Palette(GSResModule resModule, std::int16_t resId, GSResModule iconModule,
                 const GS::Guid& paletteGuid)
    : Panel(resModule, resId, iconModule), guid(paletteGuid) {
    std::lock_guard lock(existingMutex);
    existingPalettes().push_back(this);
}

std::vector<Palette*> Palette::Existing() {
    std::lock_guard lock(existingMutex);
    // The copy is made while the lock is held, so the caller can walk it without the mutex. It
    // does not keep the palettes alive.
    return existingPalettes();
}

Palette::~Palette() {
    {
        // The inner scope releases the mutex before the host is called below; a host that asked
        // for Palette::Existing from that call would otherwise block on it.
        std::lock_guard lock(existingMutex);
        std::erase(existingPalettes(), this);
    }
    // The host forgets a palette that goes while shown.
    if (IsVisible()) {
        if (HostUI* ui = GetHostUI(); ui != nullptr) {
            // False is passed outright because the visible flag is still true at this point.
            ui->PaletteVisibilityChanged(*this, false);
        }
    }
}

void Palette::HostCloseBox() {
    bool accepted = false;
    NotifyCloseRequest(&accepted); // the observers hide the palette if they agree
}

void Palette::VisibilityChanged() {
    if (HostUI* ui = GetHostUI(); ui != nullptr) {
        ui->PaletteVisibilityChanged(*this, IsVisible());
    }
}

} // namespace DG
