#pragma once
// The simulated host application. It loads an add-on module, hands it the host's function table, calls
// its entry points in the host's order and plays the host for everything the add-on asks: the project
// and its windows, menus, events, the element database and the 3D model, the 3D view's camera, the
// progress window, dialogs, and the main-thread task queue. Every action is written to the transcript.
//
// Threads: the thread that creates the Host is the host's main thread. In strict mode (the default) it
// takes the add-on's calls there only: off the main thread every function-table slot but
// postToMainThread answers APIERR_GENERAL, and dialogs, alerts, choosers and palette changes are refused,
// each with an error line. A model the add-on exported stays readable from any thread. One Host exists
// at a time in a process (the function table reaches it through a global).
//
// The renderer stand-in's faults (calls the real renderer would not take well) become error lines when
// the host pumps its task queue: after every scenario step and while it waits.

#include "HostAPI.hpp"
#include "Modeler.hpp"
#include "sim/AddOnModule.hpp"
#include "sim/ElementDatabase.hpp"
#include "sim/EventHub.hpp"
#include "sim/HostError.hpp"
#include "sim/MainThreadQueue.hpp"
#include "sim/MaterialFolders.hpp"
#include "sim/MenuRegistry.hpp"
#include "sim/ProgressWindow.hpp"
#include "sim/RendererProbe.hpp"
#include "sim/Responder.hpp"
#include "sim/Scene.hpp"
#include "sim/Transcript.hpp"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

struct HostOptions {
    std::ostream* echo = nullptr; // transcript lines are printed here as they come (nullptr: nowhere)
    bool terminal = false;        // `echo` is a terminal: the progress bar is drawn on it
    std::optional<std::filesystem::path> saveFile; // default answer of save-file choosers
    std::optional<std::filesystem::path> folder;   // default answer of folder choosers
    int modalActionLimit = 12;                     // actions on one modal dialog before the host gives up
    std::vector<std::string> emptySlots;           // function table slots left empty (see functionSlotNames)
    bool strict = true; // refuse the add-on's calls made off the main thread (see the class comment)
};

struct EntryPointResults {
    std::optional<std::int32_t> checkEnvironment;
    std::optional<GSErrCode> registerInterface;
    std::optional<GSErrCode> initialize;
    std::optional<GSErrCode> freeData;
    std::string name;        // the add-on's name as CheckAddOnEnvironment reported it
    std::string description; // and its description
};

// The names of the function table's slots ("registerMenu", "getElementList", ...).
std::vector<std::string> functionSlotNames();

class Host {
public:
    explicit Host(Scene scene, HostOptions options = {});
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // ---- the add-on
    // Loads the module file and starts it: protocol check, function table, CheckAddOnEnvironment,
    // RegisterAddOnInterface, Initialize. Throws HostError when the module cannot be loaded, is not an
    // add-on of this host, or declines to load.
    void load(const std::filesystem::path& modulePath);
    // The same for a module given as functions and resources (linked into the process).
    void attach(AddOnModule module);
    // Runs the main-thread tasks, closes the project (APINotify_Close), sends APINotify_Quit, calls
    // FreeData and unloads the module. Asked for while the add-on's code runs (a step from the progress
    // window's event loop inside the add-on's request), the quit waits until the host's call into the
    // add-on has returned, as the host never unloads a module from inside the module's own call.
    void quit();
    bool isQuitWaiting() const { return quitWaiting; }
    bool hasAddOn() const { return addOn != nullptr; }
    const EntryPointResults& entryPoints() const { return entryResults; }
    GSResModule resourceModule() const { return resModule; }

    // ---- project and windows (main thread)
    void openProject();  // APINotify_Open
    void closeProject(); // APINotify_Close
    bool isProjectOpen() const;
    void setProjectUntitled();
    void saveProject(const std::string& path); // APINotify_PreSave, APINotify_Save
    void setTeamProject(const std::string& location);
    ProjectState project() const;
    void switchWindow(API_WindowTypeID kind); // APINotify_ChangeWindow
    API_WindowTypeID currentWindow() const;

    // ---- menus
    std::vector<MenuItem> menuItems() const { return menus.items(); }
    MenuItem menuItem(std::string_view labelOrId) const; // throws HostError when there is none
    // As a user sees it: the add-on's flag and the host's enabling in the current window.
    bool isMenuItemEnabled(const MenuItem& item) const;
    // Runs the item's command handler as the host does when the user picks the item. Throws HostError
    // when the item does not exist, is disabled or has no handler.
    GSErrCode runMenuCommand(std::string_view labelOrId);

    // ---- palettes
    std::vector<DG::Palette*> visiblePalettes() const { return ui.visiblePalettes(); }
    void clickPaletteItem(std::int16_t item); // in the palette shown last; throws HostError
    void closePalette();                      // its close box

    // ---- edits: each is one batch of events
    void moveElement(const GS::Guid& guid, const ModelerAPI::Vector& delta);
    GS::Guid copyElement(const GS::Guid& guid, const ModelerAPI::Vector& delta,
                         std::optional<GS::Guid> newGuid = std::nullopt);
    void deleteElement(const GS::Guid& guid);
    void changeMaterial(const std::string& nameOrIndex, const MaterialChange& change);
    // Creates a material folder (OnCreated to the attribute-folder handlers), or renames one
    // (OnModified). Throws HostError for a name taken, or an unknown folder to rename.
    void createMaterialFolder(const std::string& name);
    void renameMaterialFolder(const std::string& name, const std::string& newName);
    void moveCamera(const Modeler::Camera& camera); // observers hear of it on the calling thread
    Modeler::Camera camera() const;
    std::size_t cameraObserverCount() const;

    // ---- the main-thread queue
    std::size_t pump();
    std::size_t pumpFor(std::chrono::milliseconds duration);
    bool pumpUntil(const std::function<bool()>& done,
                   std::chrono::milliseconds limit = std::chrono::milliseconds(10000));
    MainThreadQueue& mainThreadQueue() { return queue; }

    // ---- dialogs and progress
    Responder& responder() { return ui; }
    void answer(Answer answer) { ui.queueAnswer(std::move(answer)); }
    ProgressWindow& progressWindow() { return progress; }
    void cancelProgress(std::int32_t afterQueries = 1) { progress.cancelAfter(afterQueries); }

    // ---- threads
    // Whether the add-on's call `call` is taken on the calling thread: always on the main thread, and
    // off it unless strict. A refused call is written as an error line naming the call and the thread.
    bool admitsCallFromThisThread(std::string_view call);
    bool isStrict() const { return options.strict; }

    // ---- reading the state
    Transcript& transcript() { return lines; }
    const Transcript& transcript() const { return lines; }
    std::shared_ptr<const ModelerAPI::Data::Model> model() const { return database.snapshot(); }
    ElementDatabase& elements() { return database; }
    EventHub& events() { return hub; }
    const HostFunctionTable& functionTable() const { return table; }

private:
    friend class HostCalls; // the function table's entries

    // One call of the host into the add-on on the main thread: a command, a palette click, an event, the
    // main-thread tasks, an entry point. When the outermost one ends, a quit that waited for it runs.
    class AddOnCall {
    public:
        explicit AddOnCall(Host& host);
        ~AddOnCall();
        AddOnCall(const AddOnCall&) = delete;
        AddOnCall& operator=(const AddOnCall&) = delete;

    private:
        Host& host;
        bool counted; // made on the main thread
    };

    void requireProject(const char* action) const;
    void unloadAddOn();
    std::size_t finishPump(std::size_t ran);
    std::size_t reportRendererFaults(); // returns how many were new
    GS::Guid newElementGuid();

    HostOptions options;
    Transcript lines;
    MainThreadQueue queue;
    Responder ui;
    ProgressWindow progress;
    MenuRegistry menus;
    EventHub hub;
    ElementDatabase database;
    MaterialFolders materialFolders;
    RendererProbe renderer;

    mutable std::mutex stateMutex; // guards the project, the window and the sight (workers read them)
    ProjectState projectState;
    bool projectOpen = false;
    API_WindowTypeID window;
    Modeler::SightPtr sight;

    std::unique_ptr<AddOnModule> addOn;
    API_ExportedFuncs exported;
    HostFunctionTable table;
    GSResModule resModule = InvalidResModule;
    EntryPointResults entryResults;
    std::uint32_t copyCounter = 0;
    // Main thread only.
    int addOnCallDepth = 0;   // host calls into the add-on under way (AddOnCall)
    bool quitWaiting = false; // a quit asked for inside one of them
    bool quitting = false;
};

} // namespace sim
