// Dialog items, item observers, the host's user interface hook, file and folder choosers, alerts.

#include "DG.hpp"
#include "HostThreads.hpp"

#include <algorithm>
#include <atomic>

namespace DG {

namespace {

// Gives dialog items their state and connects the toolkit to the host's user interface. An item
// fills itself from its panel's resource, registers with that panel, and afterwards changes only
// where the thread check admits the call. Changes of enabled or checked state on a visible palette
// go on to the installed HostUI. The choosers and alerts use the same hook: they pass it a request
// and bring back its answer, and while none is installed they answer false or 0.
std::atomic<HostUI*> installedUI{nullptr};

// The host shows every change of a shown palette's controls.
void reportPaletteItem(Panel* panel, Item& item) {
    // The cast also gives null for a null panel, so an item that has outlived its panel stops
    // here.
    auto* palette = dynamic_cast<Palette*>(panel);
    if (palette == nullptr || !palette->IsVisible()) {
        return;
    }
    // The pointer is loaded once, so the null test and the call see the same hook even if
    // SetHostUI runs in between.
    if (HostUI* ui = installedUI.load(); ui != nullptr) {
        ui->PaletteItemChanged(*palette, item);
    }
}

} // namespace

// Out of line so that the type information of every toolkit class lives once, in this library: the
// toolkit recognises the add-on's observers by dynamic_cast across the module boundary.
ItemObserver::~ItemObserver() = default;
ButtonItemObserver::~ButtonItemObserver() = default;
CheckItemObserver::~CheckItemObserver() = default;
CompoundItemObserver::~CompoundItemObserver() = default;
PanelObserver::~PanelObserver() = default;
HostUI::~HostUI() = default;
Button::~Button() = default;
IconButton::~IconButton() = default;
LeftText::~LeftText() = default;
TextEdit::~TextEdit() = default;
IconItem::~IconItem() = default;
PushCheck::~PushCheck() = default;
IconPushCheck::~IconPushCheck() = default;

void SetHostUI(HostUI* ui) {
    installedUI.store(ui);
}

HostUI* GetHostUI() {
    return installedUI.load();
}

// ---------------------------------------------------------------- Item

Item::Item(Panel& owner, std::int16_t itemId) : panel(&owner), id(itemId) {
    // The item shows as its resource describes it; an id the resource lacks gives a plain item.
    if (const RS::DialogTemplate* layout = owner.Template(); layout != nullptr) {
        const auto it = std::find_if(layout->items.begin(), layout->items.end(),
                                     [&](const RS::ItemTemplate& t) { return t.id == itemId; });
        if (it != layout->items.end()) {
            kind = it->kind;
            itemText = it->text;
            icon = it->icon;
        }
    }
    // Registering comes last, so the panel lists the item only after its kind, text and icon are
    // set.
    owner.Register(*this);
}

Item::~Item() {
    // The panel's destructor clears this pointer, so whichever of the two goes first, neither
    // reaches into a destroyed object.
    if (panel != nullptr) {
        panel->Unregister(*this);
    }
}

void Item::SetText(const GS::UniString& text) {
    if (HostThreads::admits("DG::Item::SetText")) {
        itemText = text;
    }
}

void Item::SetStatus(bool enable) {
    // The thread check runs first, so a refused call is noticed even when the value would not
    // change. Setting the value it already has reports nothing to the host.
    if (HostThreads::admits("DG::Item::SetStatus") && enabled != enable) {
        enabled = enable;
        reportPaletteItem(panel, *this);
    }
}

void Item::SetIcon(std::int32_t iconId) {
    if (HostThreads::admits("DG::Item::SetIcon")) {
        icon = iconId;
    }
}

void PushCheck::SetState(bool check) {
    if (HostThreads::admits("DG::PushCheck::SetState") && checked != check) {
        checked = check;
        reportPaletteItem(GetPanel(), *this);
    }
}

void Item::Attach(ItemObserver& observer) {
    // Attaching twice keeps one entry, so an observer hears each event once and a single Detach
    // removes it.
    if (std::find(observers.begin(), observers.end(), &observer) == observers.end()) {
        observers.push_back(&observer);
    }
}

void Item::Detach(ItemObserver& observer) {
    std::erase(observers, &observer);
}

// ---------------------------------------------------------------- CompoundItemObserver

void CompoundItemObserver::AttachToAllItems(Panel& panel) {
    // Reaches only the items registered at this moment; an item created later has to be attached
    // on its own.
    for (Item* item : panel.Items()) {
        item->Attach(*this);
    }
}

void CompoundItemObserver::DetachFromAllItems(Panel& panel) {
    for (Item* item : panel.Items()) {
        item->Detach(*this);
    }
}

// ---------------------------------------------------------------- choosers

FileDialog::FileDialog(Type type) : type(type) {}

bool FileDialog::Invoke() {
    HostUI* ui = GetHostUI();
    if (ui == nullptr) {
        return false;
    }
    std::optional<IO::Location> chosen = ui->ChooseFile(*this);
    if (!chosen) {
        return false;
    }
    // Stored only after a choice, so a cancelled dialog keeps the earlier selection.
    selected = std::move(*chosen);
    return true;
}

bool FolderDialog::Invoke() {
    HostUI* ui = GetHostUI();
    if (ui == nullptr) {
        return false;
    }
    std::optional<IO::Location> chosen = ui->ChooseFolder(*this);
    if (!chosen) {
        return false;
    }
    folder = std::move(*chosen);
    return true;
}

} // namespace DG

std::int16_t DGAlert(std::int16_t type, const GS::UniString& title, const GS::UniString& largeText,
                     const GS::UniString& smallText, const GS::UniString& button1,
                     const GS::UniString& button2, const GS::UniString& button3) {
    DG::HostUI* ui = DG::GetHostUI();
    if (ui == nullptr) {
        return 0;
    }
    DG::AlertRequest request;
    request.type = type;
    request.title = title;
    request.largeText = largeText;
    request.smallText = smallText;
    request.button1 = button1;
    request.button2 = button2;
    request.button3 = button3;
    return ui->Alert(request);
}
