#pragma once
// The host's event side: the project-event handler with its mask, the element-event handlers (new
// elements, observed elements), the elements under observation, and the attribute and attribute-folder
// event handler objects the host owns once they are registered.

#include "HostAPI.hpp"
#include "sim/ElementDatabase.hpp"
#include "sim/Transcript.hpp"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace sim {

// The host's name of a project event code ("APINotify_Open"); the hexadecimal code when unnamed.
std::string projectEventName(API_NotifyEventID code);
// The host's name of an element event code ("New", "Change", "Delete", "EndEvents"...).
std::string elementEventName(API_ElementDBEventID code);

class EventHub {
public:
    explicit EventHub(Transcript& transcript) : transcript(transcript) {}
    ~EventHub();
    EventHub(const EventHub&) = delete;
    EventHub& operator=(const EventHub&) = delete;

    // ---- the table calls
    GSErrCode installProjectHandler(API_NotifyEventID mask, APIProjectEventHandlerProc handler);
    GSErrCode reportNewElements(APIElementEventHandlerProc handler);
    GSErrCode installElementObserver(APIElementEventHandlerProc handler);
    GSErrCode attachObserver(const GS::Guid& guid);
    GSErrCode registerAttributeHandler(std::unique_ptr<API_IAttributeEventHandler> handler, API_Guid* id);
    GSErrCode registerAttributeFolderHandler(std::unique_ptr<API_IAttributeFolderEventHandler> handler,
                                             API_Guid* id);
    GSErrCode unregisterHandler(const API_Guid* id);

    // ---- the host fires events (main thread)
    // Calls the project handler when its mask has the code's bit; returns its result, or nullopt when
    // the event was not delivered.
    std::optional<GSErrCode> fireProjectEvent(API_NotifyEventID code);
    // One batch of element events: New to the new-element handler; Change and Delete of observed
    // elements to the observer handler; then, if anything was delivered, EndEvents to the observer
    // handler. Returns the number of events delivered (EndEvents included).
    std::size_t fireElementBatch(const std::vector<ElementChange>& changes);
    // OnModified on every registered attribute handler; returns how many were called.
    std::size_t fireAttributesModified(const std::vector<API_Guid>& attributes);
    // OnCreated (or OnModified) on every registered attribute-folder handler; returns how many were called.
    std::size_t fireAttributeFoldersChanged(const std::vector<API_Guid>& folders, bool created);

    // ---- state
    bool isObserved(const GS::Guid& guid) const;
    std::size_t observedCount() const;
    std::size_t attributeHandlerCount() const;
    std::size_t attributeFolderHandlerCount() const;
    bool hasProjectHandler() const;
    API_NotifyEventID projectEventMask() const;
    bool hasNewElementHandler() const;
    bool hasElementObserver() const;

    // Destroys the handler objects the host owns (unregistered ones included) and forgets every
    // handler: done before the add-on's code is unloaded.
    void clear();
    // Destroys the handler objects unregistered since the last call (not while events are delivered).
    void releaseRetired();

private:
    template <typename Handler> struct Owned {
        API_Guid id;
        std::unique_ptr<Handler> handler;
    };

    API_Guid makeHandlerId();
    // Registers an attribute or attribute-folder handler object, which the host then owns; `kind` names
    // it in the transcript.
    template <typename Handler>
    GSErrCode registerHandler(std::vector<Owned<Handler>>& handlers, std::unique_ptr<Handler> handler,
                              API_Guid* id, const char* kind);
    GSErrCode deliver(APIElementEventHandlerProc handler, API_ElementDBEventID code, const GS::Guid& guid,
                      API_ElemTypeID type);

    Transcript& transcript;
    API_AddonEventNotifier notifier; // handed to every handler object at registration
    mutable std::mutex eventsMutex;  // guards everything below
    API_NotifyEventID projectMask = 0;
    APIProjectEventHandlerProc projectHandler = nullptr;
    APIElementEventHandlerProc newElementHandler = nullptr;
    APIElementEventHandlerProc observerHandler = nullptr;
    std::set<GS::Guid> observed;
    std::vector<Owned<API_IAttributeEventHandler>> attributeHandlers;
    std::vector<Owned<API_IAttributeFolderEventHandler>> folderHandlers;
    std::vector<std::unique_ptr<API_IEventHandler>> retired;
    std::uint32_t nextHandlerNumber = 1;
};

} // namespace sim
