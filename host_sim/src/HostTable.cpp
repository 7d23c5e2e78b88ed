/*
 * Builds a table of function pointers and routes each call made through it to whichever Host is
 * active at that moment. makeFunctionTable fills the table with the static functions of HostCalls,
 * which hold no state: they look the Host up on each call and forward to its menus, hub, database,
 * progress or queue. The shared state is one atomic pointer, so setActiveHost must run before an
 * entry can reach a Host, while the table itself may be built earlier. A separate list of slot
 * names lets a caller empty single entries by name.
 */
#include "HostTable.hpp"

#include "sim/Host.hpp"
#include "sim/TextUtil.hpp"
#include "sim/os/Utf8Path.hpp"

#include <atomic>
#include <utility>

namespace sim {

namespace {

// Atomic because entries may be called from worker threads while another thread changes the active
// host. The pointer does not own the Host; nothing here deletes it.
std::atomic<Host*> active{nullptr};

// The host's attribute reader: the model snapshot carries the attributes already.
class AttributeReader : public Modeler::IAttributeReader {};

using SlotClear = void (*)(HostFunctionTable&);

// Maps each slot name to a function that empties that slot. The slots have different function
// types, so one setter per slot is used instead of a common member pointer. A slot added to
// makeFunctionTable needs a row here too, or it can be neither listed nor cleared.
const std::vector<std::pair<std::string_view, SlotClear>>& slots() {
    // Built once, on the first call, and reused afterwards. The lambdas capture nothing, which is
    // what lets them convert to plain SlotClear pointers.
    static const std::vector<std::pair<std::string_view, SlotClear>> list = {
        {"registerMenu", [](HostFunctionTable& t) { t.registerMenu = nullptr; }},
        {"installMenuHandler", [](HostFunctionTable& t) { t.installMenuHandler = nullptr; }},
        {"getMenuItemFlags", [](HostFunctionTable& t) { t.getMenuItemFlags = nullptr; }},
        {"setMenuItemFlags", [](HostFunctionTable& t) { t.setMenuItemFlags = nullptr; }},
        {"callCommand", [](HostFunctionTable& t) { t.callCommand = nullptr; }},
        {"installProjectEventHandler", [](HostFunctionTable& t) { t.installProjectEventHandler = nullptr; }},
        {"reportNewElements", [](HostFunctionTable& t) { t.reportNewElements = nullptr; }},
        {"installElementObserver", [](HostFunctionTable& t) { t.installElementObserver = nullptr; }},
        {"attachElementObserver", [](HostFunctionTable& t) { t.attachElementObserver = nullptr; }},
        {"registerAttributeEventHandler",
         [](HostFunctionTable& t) { t.registerAttributeEventHandler = nullptr; }},
        {"registerAttributeFolderEventHandler",
         [](HostFunctionTable& t) { t.registerAttributeFolderEventHandler = nullptr; }},
        {"unregisterEventHandler", [](HostFunctionTable& t) { t.unregisterEventHandler = nullptr; }},
        {"getCurrentWindow", [](HostFunctionTable& t) { t.getCurrentWindow = nullptr; }},
        {"getProjectInfo", [](HostFunctionTable& t) { t.getProjectInfo = nullptr; }},
        {"getElementList", [](HostFunctionTable& t) { t.getElementList = nullptr; }},
        {"getElement", [](HostFunctionTable& t) { t.getElement = nullptr; }},
        {"getCurrentSight", [](HostFunctionTable& t) { t.getCurrentSight = nullptr; }},
        {"getAttributeReader", [](HostFunctionTable& t) { t.getAttributeReader = nullptr; }},
        {"exportModel", [](HostFunctionTable& t) { t.exportModel = nullptr; }},
        {"progressWindow", [](HostFunctionTable& t) { t.progressWindow = nullptr; }},
        {"postToMainThread", [](HostFunctionTable& t) { t.postToMainThread = nullptr; }},
    };
    return list;
}

} // namespace

void setActiveHost(Host* host) {
    // Replaces the previous host without waiting for entries that already loaded it, so a Host has
    // to outlive the calls still running on it.
    active.store(host);
}

Host* activeHost() {
    return active.load();
}

// Returns the names in the order of the list above, copied into strings the caller owns.
std::vector<std::string> functionSlotNames() {
    std::vector<std::string> names;
    for (const auto& [name, clear] : slots()) {
        names.emplace_back(name);
    }
    return names;
}

// The match is exact, including case: "getElement" empties that slot, "getelement" throws.
// ownResModule is not in the list, so it cannot be cleared this way. Clearing a slot that is
// already empty changes nothing.
void clearFunctionSlot(HostFunctionTable& table, std::string_view name) {
    for (const auto& [slot, clear] : slots()) {
        if (slot == name) {
            clear(table);
            return;
        }
    }
    throw HostError("no function table slot named " + quote(name));
}

// Every entry answers APIERR_GENERAL when no host is active (after the add-on was unloaded), and in
// strict mode when it is called off the host's main thread (postToMainThread excepted: that is how
// worker threads reach the main thread).
class HostCalls {
public:
    // Loads the active pointer once, so the thread check and the caller's later work use the same
    // Host even if another one becomes active meanwhile. The slot name is handed to the host with
    // the check; without a host the check is not reached.
    static Host* hostFor(const char* slot) {
        Host* host = activeHost();
        return host != nullptr && host->admitsCallFromThisThread(slot) ? host : nullptr;
    }

    // The resource module passed on is the active host's own, not the ownResModule stored in the
    // table.
    static GSErrCode registerMenu(const API_MenuRegistration* reg) {
        Host* host = hostFor("registerMenu");
        return host == nullptr ? APIERR_GENERAL : host->menus.registerMenu(reg, host->resModule);
    }

    static GSErrCode installMenuHandler(std::int16_t listId, APIMenuCommandProc handler) {
        Host* host = hostFor("installMenuHandler");
        return host == nullptr ? APIERR_GENERAL : host->menus.installHandler(listId, handler);
    }

    static GSErrCode getMenuItemFlags(const API_MenuItemRef* ref, std::uint32_t* flags) {
        Host* host = hostFor("getMenuItemFlags");
        return host == nullptr ? APIERR_GENERAL : host->menus.getFlags(ref, flags);
    }

    static GSErrCode setMenuItemFlags(const API_MenuItemRef* ref, std::uint32_t flags) {
        Host* host = hostFor("setMenuItemFlags");
        return host == nullptr ? APIERR_GENERAL : host->menus.setFlags(ref, flags);
    }

    // Runs body synchronously on the calling thread and returns its result unchanged. A null body
    // is refused before anything is recorded, while a null name is recorded as an empty one.
    static GSErrCode callCommand(const GS::UniString* name, APICommandBodyProc body, void* userData) {
        Host* host = hostFor("callCommand");
        if (host == nullptr || body == nullptr) {
            return APIERR_GENERAL;
        }
        const std::string commandName = name == nullptr ? std::string() : name->ToUtf8();
        // Recorded before body runs, so lines added during the command follow its name. A command
        // that succeeds leaves this one line; one that fails gets a second line with the error
        // text.
        host->lines.add(LineKind::Command, quote(commandName));
        const GSErrCode result = body(userData);
        if (result != NoError) {
            host->lines.add(LineKind::Command, quote(commandName) + " -> " + errorText(result));
        }
        return result;
    }

    static GSErrCode installProjectEventHandler(API_NotifyEventID mask, APIProjectEventHandlerProc handler) {
        Host* host = hostFor("installProjectEventHandler");
        return host == nullptr ? APIERR_GENERAL : host->hub.installProjectHandler(mask, handler);
    }

    static GSErrCode reportNewElements(APIElementEventHandlerProc handler) {
        Host* host = hostFor("reportNewElements");
        return host == nullptr ? APIERR_GENERAL : host->hub.reportNewElements(handler);
    }

    static GSErrCode installElementObserver(APIElementEventHandlerProc handler) {
        Host* host = hostFor("installElementObserver");
        return host == nullptr ? APIERR_GENERAL : host->hub.installElementObserver(handler);
    }

    // The second argument is ignored. An observer is attached only to an element the database
    // knows, so an unknown guid fails here and does not reach the hub.
    static GSErrCode attachElementObserver(const API_Guid* guid, std::uint32_t) {
        Host* host = hostFor("attachElementObserver");
        if (host == nullptr || guid == nullptr || !host->isProjectOpen()) {
            return APIERR_GENERAL;
        }
        const GS::Guid element = APIGuid2GSGuid(*guid);
        if (!host->database.typeOf(element)) {
            return APIERR_GENERAL;
        }
        return host->hub.attachObserver(element);
    }

    // Takes ownership of the handler and moves it into the hub. When no host answers, the handler
    // is destroyed with the argument, so the caller does not get it back after a failure.
    static GSErrCode registerAttributeEventHandler(std::unique_ptr<API_IAttributeEventHandler> handler,
                                                   API_Guid* id) {
        Host* host = hostFor("registerAttributeEventHandler");
        return host == nullptr ? APIERR_GENERAL : host->hub.registerAttributeHandler(std::move(handler), id);
    }

    // Ownership passes as in registerAttributeEventHandler.
    static GSErrCode
    registerAttributeFolderEventHandler(std::unique_ptr<API_IAttributeFolderEventHandler> handler,
                                        API_Guid* id) {
        Host* host = hostFor("registerAttributeFolderEventHandler");
        return host == nullptr ? APIERR_GENERAL
                               : host->hub.registerAttributeFolderHandler(std::move(handler), id);
    }

    static GSErrCode unregisterEventHandler(const API_Guid* id) {
        Host* host = hostFor("unregisterEventHandler");
        return host == nullptr ? APIERR_GENERAL : host->hub.unregisterHandler(id);
    }

    static GSErrCode getCurrentWindow(API_WindowInfo* info) {
        Host* host = hostFor("getCurrentWindow");
        if (host == nullptr || info == nullptr) {
            return APIERR_GENERAL;
        }
        // One lock covers both the open check and the window type, so the answer describes a
        // single moment. On failure info is left untouched.
        std::lock_guard lock(host->stateMutex);
        if (!host->projectOpen) {
            return APIERR_GENERAL;
        }
        info->typeID = host->window;
        info->index = 0;
        return NoError;
    }

    // Works from a local copy of the project state, so all the fields come from the same copy.
    static GSErrCode getProjectInfo(API_ProjectInfo* info) {
        Host* host = hostFor("getProjectInfo");
        if (host == nullptr || info == nullptr) {
            return APIERR_GENERAL;
        }
        const ProjectState project = host->project();
        info->untitled = project.untitled;
        info->teamwork = project.teamwork;
        // Both locations are cleared first, so a reused info keeps nothing from an earlier
        // project. An untitled solo project then leaves both empty, a saved solo project sets
        // location only, and a teamwork project sets location_team only, even if it is also
        // untitled.
        info->location.reset();
        info->location_team.reset();
        if (!project.untitled && !project.teamwork) {
            info->location = std::make_unique<IO::Location>(sim::os::pathFromUtf8(project.filePath));
        }
        if (project.teamwork) {
            info->location_team = std::make_unique<IO::Location>(GS::UniString(project.teamLocation));
        }
        return NoError;
    }

    // The open check comes first, so with no project open the list is not touched.
    static GSErrCode getElementList(API_ElemTypeID type, std::vector<API_Guid>* list) {
        Host* host = hostFor("getElementList");
        if (host == nullptr || !host->isProjectOpen()) {
            return APIERR_GENERAL;
        }
        return host->database.elementList(type, list);
    }

    static GSErrCode getElement(API_Element* element) {
        Host* host = hostFor("getElement");
        if (host == nullptr || !host->isProjectOpen()) {
            return APIERR_GENERAL;
        }
        return host->database.readElement(element);
    }

    // Succeeds only when a project is open and has a sight. Once the arguments are accepted *sight
    // is always written, so a failure at that point leaves it null instead of keeping the caller's
    // old value.
    static GSErrCode getCurrentSight(Modeler::SightPtr* sight) {
        Host* host = hostFor("getCurrentSight");
        if (host == nullptr || sight == nullptr) {
            return APIERR_GENERAL;
        }
        std::lock_guard lock(host->stateMutex);
        *sight = host->projectOpen ? host->sight : nullptr;
        return *sight == nullptr ? APIERR_GENERAL : NoError;
    }

    // The host is needed only for the admission check. Each call creates a new reader, which the
    // caller owns.
    static GSErrCode getAttributeReader(std::unique_ptr<Modeler::IAttributeReader>* reader) {
        if (hostFor("getAttributeReader") == nullptr || reader == nullptr) {
            return APIERR_GENERAL;
        }
        *reader = std::make_unique<AttributeReader>();
        return NoError;
    }

    // The sight is only checked for null and the attribute reader is ignored: the exported content
    // is the database's snapshot, whichever sight is passed.
    static GSErrCode exportModel(const Modeler::Sight* sight, ModelerAPI::Model* model,
                                 Modeler::IAttributeReader*) {
        Host* host = hostFor("exportModel");
        if (host == nullptr || sight == nullptr || model == nullptr || !host->isProjectOpen()) {
            return APIERR_GENERAL;
        }
        std::shared_ptr<const ModelerAPI::Data::Model> snapshot = host->database.snapshot();
        // The counts are read before the snapshot is moved into the model below; after the move
        // this pointer would be empty.
        host->lines.add(LineKind::Host, "3D model exported: " + std::to_string(snapshot->elements.size()) +
                                            " element(s), " + std::to_string(snapshot->materials.size()) +
                                            " material(s)");
        model->Attach(std::move(snapshot));
        return NoError;
    }

    static GSErrCode progressWindow(std::uint32_t code, const API_ProgressRequest* request) {
        Host* host = hostFor("progressWindow");
        return host == nullptr ? APIERR_GENERAL : host->progress.request(code, request);
    }

    // Skips hostFor, and with it the thread check, but still needs an active host. NoError says
    // that the queue accepted the task, not what the task did.
    static GSErrCode postToMainThread(std::function<void()> task) {
        Host* host = activeHost();
        return host != nullptr && host->queue.post(std::move(task)) ? NoError : APIERR_GENERAL;
    }
};

// Needs no active host, because entries look it up when called; the same table goes on working
// after the host changes. The module is only stored.
HostFunctionTable makeFunctionTable(GSResModule module) {
    HostFunctionTable table;
    table.ownResModule = module;
    table.registerMenu = &HostCalls::registerMenu;
    table.installMenuHandler = &HostCalls::installMenuHandler;
    table.getMenuItemFlags = &HostCalls::getMenuItemFlags;
    table.setMenuItemFlags = &HostCalls::setMenuItemFlags;
    table.callCommand = &HostCalls::callCommand;
    table.installProjectEventHandler = &HostCalls::installProjectEventHandler;
    table.reportNewElements = &HostCalls::reportNewElements;
    table.installElementObserver = &HostCalls::installElementObserver;
    table.attachElementObserver = &HostCalls::attachElementObserver;
    table.registerAttributeEventHandler = &HostCalls::registerAttributeEventHandler;
    table.registerAttributeFolderEventHandler = &HostCalls::registerAttributeFolderEventHandler;
    table.unregisterEventHandler = &HostCalls::unregisterEventHandler;
    table.getCurrentWindow = &HostCalls::getCurrentWindow;
    table.getProjectInfo = &HostCalls::getProjectInfo;
    table.getElementList = &HostCalls::getElementList;
    table.getElement = &HostCalls::getElement;
    table.getCurrentSight = &HostCalls::getCurrentSight;
    table.getAttributeReader = &HostCalls::getAttributeReader;
    table.exportModel = &HostCalls::exportModel;
    table.progressWindow = &HostCalls::progressWindow;
    table.postToMainThread = &HostCalls::postToMainThread;
    return table;
}

} // namespace sim
