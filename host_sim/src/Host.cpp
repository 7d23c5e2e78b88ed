#include "sim/Host.hpp"

#include "HostTable.hpp"
#include "HostThreads.hpp"
#include "sim/TextUtil.hpp"

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace sim {

namespace {

// The host whose main thread may use the 3D view and dialog items (one host at a time).
std::atomic<Host*> threadCheckHost{nullptr};

// A plain function, because HostThreads takes a function pointer; the host is found through the
// atomic. Without a host there is no main thread to compare with, so the call is admitted.
bool admitsHostObjectCall(const char* call) {
    Host* host = threadCheckHost.load();
    return host == nullptr || host->admitsCallFromThisThread(call);
}

std::atomic<int> hostCount{0};

// The team project is tested first, since its state carries a location and an empty file path.
std::string describeProject(const ProjectState& project) {
    if (project.teamwork) {
        return "team project " + quote(project.teamLocation);
    }
    return project.untitled ? std::string("untitled") : quote(project.filePath);
}

// Runs an entry point; an exception escaping from the add-on is reported and answers the general error.
template <typename Call> auto callEntry(Transcript& lines, const char* name, Call call) -> decltype(call()) {
    try {
        return call();
    } catch (const std::exception& e) {
        lines.add(LineKind::Error, std::string(name) + " threw: " + e.what());
    } catch (...) {
        lines.add(LineKind::Error, std::string(name) + " threw an unknown exception");
    }
    return APIERR_GENERAL;
}

} // namespace

// The count is restored by hand before throwing, as the destructor does not run for an object
// whose constructor failed. The global pointers are set after that check, so a refused second host
// leaves those of the first untouched.
Host::Host(Scene scene, HostOptions hostOptions)
    : options(std::move(hostOptions)), lines(options.echo, options.terminal),
      ui(lines, queue,
         ResponderDefaults{options.saveFile, options.folder, options.modalActionLimit, options.strict}),
      progress(lines), menus(lines), hub(lines), database(std::move(scene.model), std::move(scene.cameras)),
      projectState(std::move(scene.project)), window(scene.window),
      sight(std::make_shared<Modeler::Sight>()) {
    if (hostCount.fetch_add(1) != 0) {
        hostCount.fetch_sub(1);
        throw HostError("only one simulated host may exist at a time");
    }
    sight->SetCamera(scene.viewCamera);
    DG::SetHostUI(&ui);
    threadCheckHost.store(this);
    HostThreads::setCallCheck(&admitsHostObjectCall);
}

// If quit fails before unloading, the add-on is still attached and is unloaded here. The count
// drops last, so that a new host can start only after the global pointers have let go of this one.
Host::~Host() {
    if (addOn != nullptr) {
        try {
            quit();
        } catch (const std::exception& e) {
            lines.add(LineKind::Error, std::string("quitting failed: ") + e.what());
        }
        if (addOn != nullptr) {
            unloadAddOn();
        }
    }
    if (DG::GetHostUI() == &ui) {
        DG::SetHostUI(nullptr);
    }
    HostThreads::setCallCheck(nullptr);
    threadCheckHost.store(nullptr);
    hostCount.fetch_sub(1);
}

// ---------------------------------------------------------------- the add-on

void Host::load(const std::filesystem::path& modulePath) {
    attach(AddOnModule::load(modulePath));
}

void Host::attach(AddOnModule module) {
    const AddOnCall call(*this);
    if (addOn != nullptr || activeHost() != nullptr) {
        throw HostError("an add-on is already loaded");
    }
    auto owned = std::make_unique<AddOnModule>(std::move(module));
    API_ExportedFuncs funcs;
    owned->getExportedFuncAddrs()(&funcs);
    if (funcs.protocolTag != API_ProtocolTag || funcs.hostVersion != API_HostVersion) {
        char text[96];
        std::snprintf(text, sizeof text, " (protocol tag 0x%X, host version %u)", funcs.protocolTag,
                      funcs.hostVersion);
        throw HostError(owned->name() + " is not an add-on of this host" + text);
    }
    if (funcs.checkEnvironment == nullptr || funcs.registerInterface == nullptr ||
        funcs.initialize == nullptr || funcs.freeData == nullptr) {
        throw HostError(owned->name() + " does not give all four entry points");
    }
    HostFunctionTable newTable = makeFunctionTable(InvalidResModule);
    for (const std::string& slot : options.emptySlots) {
        clearFunctionSlot(newTable, slot);
    }
    resModule = RS::registerResourceModule(owned->takeResources());
    newTable.ownResModule = resModule;
    table = newTable;
    exported = funcs;
    addOn = std::move(owned);
    entryResults = EntryPointResults{};
    setActiveHost(this);
    queue.reopen();
    lines.add(LineKind::AddOn, "loaded " + addOn->name());
    addOn->setImportedFuncAddrs()(&table);

    API_EnvirParams envir;
    const std::int32_t type =
        callEntry(lines, "CheckAddOnEnvironment", [&] { return exported.checkEnvironment(&envir); });
    entryResults.checkEnvironment = type;
    entryResults.name = envir.addOnInfo.name.ToUtf8();
    entryResults.description = envir.addOnInfo.description.ToUtf8();
    lines.add(LineKind::AddOn, "CheckAddOnEnvironment -> " + std::to_string(type) + ", name " +
                                   quote(entryResults.name) + ", description " +
                                   quote(entryResults.description));
    if (type <= 0) {
        unloadAddOn();
        throw HostError("the add-on declined to load (CheckAddOnEnvironment answered " +
                        std::to_string(type) + ")");
    }
    entryResults.registerInterface =
        callEntry(lines, "RegisterAddOnInterface", [&] { return exported.registerInterface(); });
    lines.add(LineKind::AddOn, "RegisterAddOnInterface -> " + errorText(*entryResults.registerInterface));
    entryResults.initialize = callEntry(lines, "Initialize", [&] { return exported.initialize(); });
    lines.add(LineKind::AddOn, "Initialize -> " + errorText(*entryResults.initialize));
    pump();
}

Host::AddOnCall::AddOnCall(Host& owner) : host(owner), counted(owner.queue.isMainThread()) {
    if (counted) {
        ++host.addOnCallDepth;
    }
}

Host::AddOnCall::~AddOnCall() {
    if (!counted || --host.addOnCallDepth > 0 || !host.quitWaiting) {
        return;
    }
    host.quitWaiting = false;
    try {
        if (host.addOn != nullptr) {
            host.quit();
        }
    } catch (const std::exception& e) {
        host.lines.add(LineKind::Error, std::string("quitting failed: ") + e.what());
    }
}

void Host::quit() {
    if (addOn == nullptr) {
        throw HostError("no add-on is loaded");
    }
    if (quitting) {
        lines.add(LineKind::Host, "quit asked for while the host quits already");
        return;
    }
    if (addOnCallDepth > 0 && queue.isMainThread()) {
        // Unloading now would pull the module's code from under the add-on's own call.
        if (!quitWaiting) {
            quitWaiting = true;
            lines.add(LineKind::Host,
                      "quit asked for while the add-on works: the host quits when its call returns");
        }
        return;
    }
    quitWaiting = false;
    struct Quitting {
        bool& flag;
        explicit Quitting(bool& f) : flag(f) { flag = true; }
        ~Quitting() { flag = false; }
        Quitting(const Quitting&) = delete;
        Quitting& operator=(const Quitting&) = delete;
    } const quittingNow(quitting);
    const auto guarded = [&](const char* what, auto action) {
        try {
            action();
        } catch (const std::exception& e) {
            lines.add(LineKind::Error, std::string(what) + ": " + e.what());
        }
    };
    guarded("main-thread tasks", [&] { pump(); });
    if (isProjectOpen()) {
        guarded("closing the project", [&] { closeProject(); });
    }
    guarded("the quit event", [&] { hub.fireProjectEvent(APINotify_Quit); });
    guarded("main-thread tasks", [&] { pump(); });
    entryResults.freeData = callEntry(lines, "FreeData", [&] { return exported.freeData(); });
    lines.add(LineKind::AddOn, "FreeData -> " + errorText(*entryResults.freeData));
    unloadAddOn();
}

// The order of these steps is the point of the method: tasks, handlers, menus and observers refer
// to the add-on's code, so they go before the module does. The caller must make sure an add-on is
// attached.
void Host::unloadAddOn() {
    if (const std::size_t dropped = queue.close(); dropped > 0) {
        lines.add(LineKind::Task, std::to_string(dropped) + " main-thread task(s) dropped at unload");
    }
    // Everything that holds the add-on's code goes while the code is still loaded: the handler objects
    // the host owns, and the observers of the 3D view (they hear that their sight is gone).
    hub.clear();
    menus.clear();
    // The host closes the add-on's palettes; an add-on linked into the process keeps its palette
    // objects, and shows them again when it is attached to the next host.
    for (DG::Palette* palette : ui.visiblePalettes()) {
        palette->Hide();
    }
    // The old sight is taken out under the lock but released after it, since its observers may
    // call back into the host. The new one inherits the camera, so the next add-on finds the same
    // view.
    Modeler::SightPtr old;
    {
        std::lock_guard lock(stateMutex);
        old = std::move(sight);
        sight = std::make_shared<Modeler::Sight>();
    }
    sight->SetCamera(old->GetCamera());
    old.reset();
    // A palette of the module that still exists now would be destroyed by the module's static
    // destructors, after the host has let the module go.
    for (const DG::Palette* palette : DG::Palette::Existing()) {
        if (palette->GetResModule() == resModule) {
            lines.add(LineKind::Error, "palette " + std::to_string(palette->GetResId()) +
                                           " of the add-on still exists when its module unloads");
        }
    }
    // The name is copied because the last transcript line needs it after the module object is
    // gone.
    const std::string name = addOn->name();
    if (!addOn->unload()) {
        lines.add(LineKind::AddOn, "the loader keeps " + name + " resident after unloading");
    }
    RS::unregisterResourceModule(resModule);
    resModule = InvalidResModule;
    ui.forgetPalettes();
    setActiveHost(nullptr);
    addOn.reset();
    lines.add(LineKind::AddOn, "unloaded " + name);
}

// ---------------------------------------------------------------- project and windows

void Host::requireProject(const char* action) const {
    if (!isProjectOpen()) {
        throw HostError(std::string("no project is open to ") + action);
    }
}

void Host::openProject() {
    const AddOnCall call(*this);
    ProjectState opened;
    {
        std::lock_guard lock(stateMutex);
        if (projectOpen) {
            throw HostError("a project is already open");
        }
        projectOpen = true;
        opened = projectState;
    }
    lines.add(LineKind::Host,
              "project opened: " + describeProject(opened) + ", " + windowName(currentWindow()));
    hub.fireProjectEvent(APINotify_Open);
}

void Host::closeProject() {
    const AddOnCall call(*this);
    requireProject("close");
    hub.fireProjectEvent(APINotify_Close);
    {
        std::lock_guard lock(stateMutex);
        projectOpen = false;
    }
    lines.add(LineKind::Host, "project closed");
}

bool Host::isProjectOpen() const {
    std::lock_guard lock(stateMutex);
    return projectOpen;
}

// This method, saveProject and setTeamProject set all four fields under one lock, so no reader
// sees a file path together with a team location.
void Host::setProjectUntitled() {
    {
        std::lock_guard lock(stateMutex);
        projectState.untitled = true;
        projectState.teamwork = false;
        projectState.filePath.clear();
        projectState.teamLocation.clear();
    }
    lines.add(LineKind::Host, "project is untitled");
}

void Host::saveProject(const std::string& path) {
    const AddOnCall call(*this);
    requireProject("save");
    hub.fireProjectEvent(0x8); // APINotify_PreSave
    {
        std::lock_guard lock(stateMutex);
        projectState.untitled = false;
        projectState.teamwork = false;
        projectState.filePath = path;
        projectState.teamLocation.clear();
    }
    lines.add(LineKind::Host, "project saved as " + quote(path));
    hub.fireProjectEvent(0x10); // APINotify_Save
}

void Host::setTeamProject(const std::string& location) {
    {
        std::lock_guard lock(stateMutex);
        projectState.untitled = false;
        projectState.teamwork = true;
        projectState.filePath.clear();
        projectState.teamLocation = location;
    }
    lines.add(LineKind::Host, "project is the team project " + quote(location));
}

ProjectState Host::project() const {
    std::lock_guard lock(stateMutex);
    return projectState;
}

void Host::switchWindow(API_WindowTypeID kind) {
    const AddOnCall call(*this);
    requireProject("switch windows in");
    {
        std::lock_guard lock(stateMutex);
        if (window == kind) {
            return; // already the active window: nothing changes
        }
        window = kind;
    }
    lines.add(LineKind::Host, "active window: " + windowName(kind));
    hub.fireProjectEvent(APINotify_ChangeWindow);
}

API_WindowTypeID Host::currentWindow() const {
    std::lock_guard lock(stateMutex);
    return window;
}

// ---------------------------------------------------------------- main-thread queue

std::size_t Host::pump() {
    const AddOnCall call(*this);
    if (!queue.isMainThread()) {
        throw HostError("the host pumps its task queue on its main thread only");
    }
    return finishPump(queue.runPending());
}

std::size_t Host::pumpFor(std::chrono::milliseconds duration) {
    const AddOnCall call(*this);
    if (!queue.isMainThread()) {
        throw HostError("the host pumps its task queue on its main thread only");
    }
    // In slices, so that the renderer's faults are written near the time they happened.
    constexpr std::chrono::milliseconds slice(50);
    const auto deadline = std::chrono::steady_clock::now() + duration;
    std::size_t ran = 0;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left <= std::chrono::milliseconds::zero()) {
            break;
        }
        ran += queue.runFor(std::min(left, slice));
        if (reportRendererFaults() > 0) {
            break; // the step has failed: no need to wait for the rest
        }
    }
    return finishPump(ran + queue.runPending());
}

bool Host::pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const AddOnCall call(*this);
    if (!queue.isMainThread()) {
        throw HostError("the host pumps its task queue on its main thread only");
    }
    const bool reached = queue.runUntil(done, limit);
    finishPump(queue.runPending());
    return reached;
}

// Common end of the pump methods. Retired handlers are freed here because the tasks of this pump,
// which may have unregistered them, have returned by now. A pump that ran nothing writes no task
// line.
std::size_t Host::finishPump(std::size_t ran) {
    for (const std::string& error : queue.takeErrors()) {
        lines.add(LineKind::Error, "a main-thread task threw: " + error);
    }
    hub.releaseRetired();
    if (ran > 0) {
        lines.add(LineKind::Task, std::to_string(ran) + " main-thread task(s) ran");
    }
    reportRendererFaults();
    return ran;
}

std::size_t Host::reportRendererFaults() {
    std::vector<std::string> faults = renderer.takeNewFaults();
    for (std::string& fault : faults) {
        lines.add(LineKind::Error, std::move(fault));
    }
    if (const auto preview = renderer.takeNewPreviewAddress()) {
        lines.add(LineKind::Host, "renderer preview: " + preview->address);
        if (preview->missing == "three.js") {
            // Not an error of the run: the add-on and the renderer work; only the page cannot draw.
            lines.add(LineKind::Host, "renderer preview: three.js is missing, so the page cannot draw the "
                                      "scene (scripts/setup.sh --preview installs it; build again after)");
        }
    }
    return faults.size();
}

// ---------------------------------------------------------------- threads

bool Host::admitsCallFromThisThread(std::string_view call) {
    if (!options.strict || queue.isMainThread()) {
        return true;
    }
    lines.add(LineKind::Error, std::string(call) + " called on " + callingThreadText() +
                                   ", not the host's main thread: refused");
    return false;
}

} // namespace sim
