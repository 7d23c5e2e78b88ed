#pragma once
// The host's dialog toolkit. Dialogs and palettes are built from a module's dialog resources; their
// item objects are created by the add-on on the resource's item ids. Running a dialog asks the host's
// user interface to show it; the host answers by acting on items (click, type, close).

#include "FTM.hpp"
#include "GSRoot.hpp"
#include "HostExport.hpp"
#include "IO.hpp"
#include "RS.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace DG {

enum ModalResponse : std::int32_t { Accept = 1, Cancel = 2 };

class Panel;
class Item;
class ItemObserver;
class PanelObserver;

class ItemEvent {
public:
    explicit ItemEvent(Item* source) : source(source) {}
    Item* GetSource() const { return source; }

private:
    Item* source;
};
class ButtonClickEvent : public ItemEvent {
    using ItemEvent::ItemEvent;
};
class CheckItemChangeEvent : public ItemEvent {
    using ItemEvent::ItemEvent;
};
class PanelCloseRequestEvent {
public:
    explicit PanelCloseRequestEvent(Panel* source) : source(source) {}
    Panel* GetSource() const { return source; }

private:
    Panel* source;
};

class VEXAHOST_API ItemObserver {
public:
    virtual ~ItemObserver();
};
class VEXAHOST_API ButtonItemObserver : public virtual ItemObserver {
public:
    ~ButtonItemObserver() override;
    virtual void ButtonClicked(const ButtonClickEvent&) {}
};
class VEXAHOST_API CheckItemObserver : public virtual ItemObserver {
public:
    ~CheckItemObserver() override;
    virtual void CheckItemChanged(const CheckItemChangeEvent&) {}
};
// Attaches one observer object to every item of a panel at once.
class VEXAHOST_API CompoundItemObserver : public virtual ItemObserver {
public:
    ~CompoundItemObserver() override;
    void AttachToAllItems(Panel& panel);
    void DetachFromAllItems(Panel& panel);
};
class VEXAHOST_API PanelObserver {
public:
    virtual ~PanelObserver();
    virtual void PanelCloseRequested(const PanelCloseRequestEvent&, bool* accepted) { *accepted = true; }
};

// A dialog item. The object registers itself with its panel for its lifetime.
class VEXAHOST_API Item {
public:
    Item(Panel& panel, std::int16_t itemId);
    virtual ~Item();
    Item(const Item&) = delete;
    Item& operator=(const Item&) = delete;

    std::int16_t GetId() const { return id; }
    Panel* GetPanel() const { return panel; }
    RS::ItemKind GetKind() const { return kind; }

    // The setters belong to the host's main thread: the host refuses them from other threads.
    void SetText(const GS::UniString& text);
    const GS::UniString& GetText() const { return itemText; }
    void Enable() { SetStatus(true); }
    void Disable() { SetStatus(false); }
    void SetStatus(bool enable);
    bool IsEnabled() const { return enabled; }
    std::int32_t GetIcon() const { return icon; }
    void SetIcon(std::int32_t iconId);

    void Attach(ItemObserver& observer);
    void Detach(ItemObserver& observer);
    const std::vector<ItemObserver*>& Observers() const { return observers; }

private:
    friend class Panel; // a panel that goes first leaves its items detached
    Panel* panel;
    std::int16_t id;
    RS::ItemKind kind = RS::ItemKind::Button;
    GS::UniString itemText;
    std::int32_t icon = 0;
    bool enabled = true;
    std::vector<ItemObserver*> observers;
};

class VEXAHOST_API Button : public Item {
public:
    using Item::Item;
    ~Button() override;
};
class VEXAHOST_API IconButton : public Item {
public:
    using Item::Item;
    ~IconButton() override;
};
class VEXAHOST_API LeftText : public Item {
public:
    using Item::Item;
    ~LeftText() override;
};
class VEXAHOST_API TextEdit : public Item {
public:
    using Item::Item;
    ~TextEdit() override;
};
class VEXAHOST_API IconItem : public Item {
public:
    using Item::Item;
    ~IconItem() override;
};
class VEXAHOST_API PushCheck : public Item {
public:
    using Item::Item;
    ~PushCheck() override;
    void Check() { SetState(true); }
    void Uncheck() { SetState(false); }
    void SetState(bool check);
    bool IsChecked() const { return checked; }

private:
    bool checked = false;
};
class VEXAHOST_API IconPushCheck : public PushCheck {
public:
    using PushCheck::PushCheck;
    ~IconPushCheck() override;
};

// A dialog or palette built from a module's dialog resource.
class VEXAHOST_API Panel {
public:
    Panel(GSResModule resModule, std::int16_t resId, GSResModule iconModule);
    virtual ~Panel();
    Panel(const Panel&) = delete;
    Panel& operator=(const Panel&) = delete;

    bool IsValid() const { return resource.has_value(); } // false when the resource could not be loaded
    std::int16_t GetResId() const { return resId; }
    GSResModule GetResModule() const { return resModule; }
    const GS::UniString& GetTitle() const { return title; }
    void SetTitle(const GS::UniString& text) { title = text; }
    std::int16_t GetItemCount() const;
    const RS::DialogTemplate* Template() const { return resource ? &*resource : nullptr; }

    Item* GetItem(std::int16_t itemId) const; // the add-on's item object on that id, or nullptr
    const std::vector<Item*>& Items() const { return items; }

    void Attach(PanelObserver& observer);
    void Detach(PanelObserver& observer);

    // ---- host side: what a user does to the panel
    // Clicks an enabled item: a push-check toggles and its check observers hear of it; buttons notify
    // button observers. Returns false when the item is missing or disabled.
    bool HostClickItem(std::int16_t itemId);
    bool HostTypeText(std::int16_t itemId, const GS::UniString& text);
    virtual void HostCloseBox(); // the close box of the window

protected:
    void NotifyCloseRequest(bool* accepted);

private:
    friend class Item;
    void Register(Item& item);
    void Unregister(Item& item);

    GSResModule resModule;
    std::int16_t resId;
    std::optional<RS::DialogTemplate> resource;
    GS::UniString title;
    std::vector<Item*> items;
    std::vector<PanelObserver*> panelObservers;
};

class VEXAHOST_API ModalDialog : public Panel {
public:
    using Panel::Panel;
    ~ModalDialog() override;

    // Shows the dialog and returns when it is closed; true when closed with the accept response.
    bool Invoke();
    void PostCloseRequest(ModalResponse response);

    // Host side.
    bool IsCloseRequested() const { return closeRequested; }
    ModalResponse GetResponse() const { return response; }
    bool IsRunning() const { return running; }
    void HostCloseBox() override; // closes with the cancel response

private:
    bool running = false;
    bool closeRequested = false;
    ModalResponse response = Cancel;
};

class VEXAHOST_API ModelessBase {
public:
    virtual ~ModelessBase();
    void BeginEventProcessing();
    void EndEventProcessing();
    void Show(std::int16_t refId = -32768);
    void Hide();
    bool IsVisible() const { return visible; }
    bool IsProcessingEvents() const { return processing; }

protected:
    virtual void VisibilityChanged() {}

private:
    bool visible = false;
    bool processing = false;
};

class VEXAHOST_API Palette : public Panel, public ModelessBase {
public:
    Palette(GSResModule resModule, std::int16_t resId, GSResModule iconModule, const GS::Guid& paletteGuid);
    ~Palette() override;

    // Host side: the palettes that exist now, shown or not, in order of creation.
    static std::vector<Palette*> Existing();
    const GS::Guid& GetGuid() const { return guid; }

    // Host side: the close box asks the panel observers; an accepted request is theirs to act on.
    void HostCloseBox() override;

protected:
    void VisibilityChanged() override;

private:
    GS::Guid guid;
};

class VEXAHOST_API FileDialog {
public:
    enum Type : std::int32_t { OpenFile = 1, OpenMultiFile = 2, OpenFolder = 3, Save = 4 };
    explicit FileDialog(Type type);

    void SetTitle(const GS::UniString& text) { title = text; }
    const GS::UniString& GetTitle() const { return title; }
    void AddFilter(const FTM::TypeID& type) { filters.push_back(type); }
    const std::vector<FTM::TypeID>& GetFilters() const { return filters; }
    Type GetType() const { return type; }

    bool Invoke(); // true when the user chose a file
    const IO::Location& GetSelectedFile() const { return selected; }

private:
    Type type;
    GS::UniString title;
    std::vector<FTM::TypeID> filters;
    IO::Location selected;
};

class VEXAHOST_API FolderDialog {
public:
    FolderDialog() = default;
    void SetTitle(const GS::UniString& text) { title = text; }
    const GS::UniString& GetTitle() const { return title; }
    bool Invoke(); // true when the user chose a folder
    const IO::Location& GetFolder() const { return folder; }

private:
    GS::UniString title;
    IO::Location folder;
};

struct AlertRequest {
    std::int16_t type = 0;
    GS::UniString title, largeText, smallText, button1, button2, button3;
};

// The host application's side of the toolkit: shows what the add-on asks to show.
class VEXAHOST_API HostUI {
public:
    virtual ~HostUI();
    // Runs a modal dialog: acts on its items until it has a close request.
    virtual void RunModal(ModalDialog& dialog) = 0;
    virtual void PaletteVisibilityChanged(Palette& palette, bool visible) = 0;
    // A control of a shown palette changed its enabled or checked state.
    virtual void PaletteItemChanged(Palette& /*palette*/, Item& /*item*/) {}
    virtual std::int16_t Alert(const AlertRequest& alert) = 0; // the 1-based button chosen
    virtual std::optional<IO::Location> ChooseFile(const FileDialog& dialog) = 0;
    virtual std::optional<IO::Location> ChooseFolder(const FolderDialog& dialog) = 0;
};

// Host side: installs the user interface (nullptr: no interface; modal runs end cancelled at once).
VEXAHOST_API void SetHostUI(HostUI* ui);
VEXAHOST_API HostUI* GetHostUI();

} // namespace DG

// The host's standard alert; returns the 1-based number of the button chosen (0 without a user interface).
VEXAHOST_API std::int16_t DGAlert(std::int16_t type, const GS::UniString& title,
                                  const GS::UniString& largeText, const GS::UniString& smallText,
                                  const GS::UniString& button1, const GS::UniString& button2 = {},
                                  const GS::UniString& button3 = {});
