/*
 * Keeps the callbacks and handler objects an add-on registers and delivers project, element and
 * attribute events to them, noting deliveries in the transcript. The fire methods pick their
 * target under eventsMutex and release the lock before calling it, so a handler may call back into
 * the hub. Handler objects are owned here; unregistering moves them to a retired list instead of
 * destroying them, because one may be in the middle of a call. releaseRetired or clear destroys
 * them later, and belongs at a point where no event is being delivered.
 */
#include "sim/EventHub.hpp"

#include "sim/TextUtil.hpp"

#include <algorithm>
#include <cstdio>

namespace sim {

// A code missing from the table is shown in hex, for instance 16 as "0x10". At most ten characters
// and the terminator are written, so the buffer is large enough.
std::string projectEventName(API_NotifyEventID code) {
    const auto named = std::find_if(API_NotifyEventNames.begin(), API_NotifyEventNames.end(),
                                    [code](const API_NotifyEventName& entry) { return entry.code == code; });
    if (named != API_NotifyEventNames.end()) {
        return named->name;
    }
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(code));
    return text;
}

// A code without a case here is printed as a decimal number instead of being refused, so the
// transcript can still show it.
std::string elementEventName(API_ElementDBEventID code) {
    switch (code) {
    case APINotifyElement_New:
        return "New";
    case APINotifyElement_Copy:
        return "Copy";
    case APINotifyElement_Change:
        return "Change";
    case APINotifyElement_Edit:
        return "Edit";
    case APINotifyElement_Delete:
        return "Delete";
    case APINotifyElement_EndEvents:
        return "EndEvents";
    default:
        return std::to_string(code);
    }
}

// Clearing here runs the handlers' destructors while the hub's own members still exist.
EventHub::~EventHub() {
    clear();
}

// There is one slot: a new handler replaces the old one, and null removes it. On removal the
// stored mask becomes 0 whatever mask was passed.
GSErrCode EventHub::installProjectHandler(API_NotifyEventID mask, APIProjectEventHandlerProc handler) {
    {
        std::lock_guard lock(eventsMutex);
        projectMask = handler == nullptr ? 0 : mask;
        projectHandler = handler;
    }
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(mask));
    transcript.add(LineKind::Event, handler == nullptr
                                        ? std::string("project-event handler removed")
                                        : std::string("project-event handler installed, mask ") + text);
    return NoError;
}

// Also a single slot, where null switches delivery off. This handler receives New changes only.
GSErrCode EventHub::reportNewElements(APIElementEventHandlerProc handler) {
    std::lock_guard lock(eventsMutex);
    newElementHandler = handler;
    return NoError;
}

// Installing the observer is not enough to receive changes: elements must also be attached with
// attachObserver. The two calls can come in either order, as both are looked up at delivery.
GSErrCode EventHub::installElementObserver(APIElementEventHandlerProc handler) {
    std::lock_guard lock(eventsMutex);
    observerHandler = handler;
    return NoError;
}

// The GUID is not checked against the project, and the call succeeds even while no observer is
// installed.
GSErrCode EventHub::attachObserver(const GS::Guid& guid) {
    std::lock_guard lock(eventsMutex);
    observed.insert(guid);
    return NoError;
}

// Needs eventsMutex held, since it advances the shared counter. The number fills the last twelve
// hex digits, so handler 10 ends in 00000000000A.
API_Guid EventHub::makeHandlerId() {
    char text[40];
    std::snprintf(text, sizeof text, "A7740000-0000-4000-8000-%012X", nextHandlerNumber++);
    return GSGuid2APIGuid(GS::Guid(std::string_view(text)));
}

// Shared by both handler kinds. The hub takes ownership of the handler even when it refuses the
// call: if id is null, the object is destroyed on return.
template <typename Handler>
GSErrCode EventHub::registerHandler(std::vector<Owned<Handler>>& handlers, std::unique_ptr<Handler> handler,
                                    API_Guid* id, const char* kind) {
    if (handler == nullptr || id == nullptr) {
        return APIERR_GENERAL;
    }
    // The notifier is set before the handler is listed, so no event can reach a handler that lacks
    // it. This and GetName are calls into the handler, so they run without the lock.
    handler->SetNotifier(notifier);
    // Read now because the pointer is moved into the list below and is null by the time the
    // transcript line is written.
    const std::string name = handler->GetName().ToUtf8();
    API_Guid newId;
    {
        std::lock_guard lock(eventsMutex);
        newId = makeHandlerId();
        handlers.push_back({newId, std::move(handler)});
    }
    *id = newId;
    transcript.add(LineKind::Event, std::string(kind) + " " + quote(name) + " registered as " +
                                        APIGuid2GSGuid(newId).ConvertToString());
    return NoError;
}

GSErrCode EventHub::registerAttributeHandler(std::unique_ptr<API_IAttributeEventHandler> handler,
                                             API_Guid* id) {
    return registerHandler(attributeHandlers, std::move(handler), id, "attribute handler");
}

GSErrCode EventHub::registerAttributeFolderHandler(std::unique_ptr<API_IAttributeFolderEventHandler> handler,
                                                   API_Guid* id) {
    return registerHandler(folderHandlers, std::move(handler), id, "attribute folder handler");
}

// An id found in neither list gives APIERR_GENERAL and leaves no transcript line.
GSErrCode EventHub::unregisterHandler(const API_Guid* id) {
    if (id == nullptr) {
        return APIERR_GENERAL;
    }
    bool found = false;
    {
        std::lock_guard lock(eventsMutex);
        // Generic because the two lists hold different handler types, while retired stores both
        // through their common base class.
        const auto retire = [&](auto& list) {
            for (auto it = list.begin(); it != list.end(); ++it) {
                if (it->id == *id) {
                    // Moving the object out first is what keeps it alive; erasing the entry while
                    // it still owned the handler would destroy it on the spot.
                    retired.push_back(std::move(it->handler));
                    list.erase(it);
                    found = true;
                    return;
                }
            }
        };
        retire(attributeHandlers);
        retire(folderHandlers);
    }
    if (found) {
        transcript.add(LineKind::Event, "handler " + APIGuid2GSGuid(*id).ConvertToString() + " unregistered");
    }
    return found ? NoError : APIERR_GENERAL;
}

// An empty result means that nobody was called, which differs from a handler that returned an
// error code.
std::optional<GSErrCode> EventHub::fireProjectEvent(API_NotifyEventID code) {
    APIProjectEventHandlerProc handler = nullptr;
    {
        std::lock_guard lock(eventsMutex);
        // The code is tested as bits against the mask: with mask 0x5, code 4 is delivered (0x5 & 4
        // = 4) and code 2 is not (0x5 & 2 = 0).
        if (projectHandler != nullptr && (projectMask & code) != 0) {
            handler = projectHandler;
        }
    }
    if (handler == nullptr) {
        transcript.add(LineKind::Event, projectEventName(code) + " (not delivered)");
        return std::nullopt;
    }
    // The line comes first, so that what the handler does reads after it; a failure is added after.
    transcript.add(LineKind::Event, projectEventName(code));
    const GSErrCode result = handler(code, 0);
    if (result != NoError) {
        transcript.add(LineKind::Event, projectEventName(code) + " -> " + errorText(result));
    }
    return result;
}

GSErrCode EventHub::deliver(APIElementEventHandlerProc handler, API_ElementDBEventID code,
                            const GS::Guid& guid, API_ElemTypeID type) {
    // The event lives on this stack frame, so the pointer given to the handler is valid only
    // during the call.
    API_NotifyElementType event;
    event.notifID = code;
    event.elemHead.typeID = type;
    event.elemHead.guid = GSGuid2APIGuid(guid);
    std::string line = "element " + elementEventName(code);
    // The closing event concerns no single element; its null GUID and zero type would only clutter
    // the line.
    if (code != APINotifyElement_EndEvents) {
        line += " " + guid.ConvertToString() + " (type " + std::to_string(type) + ")";
    }
    transcript.add(LineKind::Event, line);
    const GSErrCode result = handler(&event);
    if (result != NoError) {
        transcript.add(LineKind::Event, line + " -> " + errorText(result));
    }
    return result;
}

// Returns the number of calls made, including the closing one. With both handlers installed, a
// batch of New A, Change B (observed) and Change C (not observed) makes three calls: New, Change
// and EndEvents. An error from a handler is written to the transcript by deliver and does not stop
// the batch.
std::size_t EventHub::fireElementBatch(const std::vector<ElementChange>& changes) {
    std::size_t delivered = 0;
    for (const ElementChange& change : changes) {
        APIElementEventHandlerProc handler = nullptr;
        {
            // Locked anew for each change, so a handler told of a New element can attach to it and
            // the observer then sees later changes to it in the same batch.
            std::lock_guard lock(eventsMutex);
            if (change.code == APINotifyElement_New) {
                handler = newElementHandler;
            } else if (observed.contains(change.guid)) {
                handler = observerHandler;
            }
            // Done after the handler is chosen: an observed element still gets its Delete event
            // and is forgotten afterwards. The entry also goes when no observer is installed.
            if (change.code == APINotifyElement_Delete) {
                observed.erase(change.guid);
            }
        }
        if (handler != nullptr) {
            deliver(handler, change.code, change.guid, change.type);
            ++delivered;
        }
    }
    APIElementEventHandlerProc endHandler = nullptr;
    {
        std::lock_guard lock(eventsMutex);
        // The closing event goes to the observer even if only New events were delivered. Without
        // an observer, or when no change reached a handler, none is sent.
        endHandler = delivered > 0 ? observerHandler : nullptr;
    }
    if (endHandler != nullptr) {
        deliver(endHandler, APINotifyElement_EndEvents, GS::Guid(), 0);
        ++delivered;
    }
    return delivered;
}

std::size_t EventHub::fireAttributesModified(const std::vector<API_Guid>& attributes) {
    // Ids are copied rather than iterating over the list, which a handler could change by
    // registering or unregistering during its call. One added meanwhile waits for the next event.
    std::vector<API_Guid> ids;
    {
        std::lock_guard lock(eventsMutex);
        for (const auto& owned : attributeHandlers) {
            ids.push_back(owned.id);
        }
    }
    transcript.add(LineKind::Event, "attributes modified (" + std::to_string(attributes.size()) + "), " +
                                        std::to_string(ids.size()) + " handler(s)");
    std::size_t called = 0;
    for (const API_Guid& id : ids) {
        API_IAttributeEventHandler* handler = nullptr;
        {
            // A handler may unregister others (or itself) while events run; unregistered objects are
            // only retired, so the pointer stays valid for this call.
            std::lock_guard lock(eventsMutex);
            const auto it = std::find_if(attributeHandlers.begin(), attributeHandlers.end(),
                                         [&](const auto& owned) { return owned.id == id; });
            handler = it == attributeHandlers.end() ? nullptr : it->handler.get();
        }
        if (handler != nullptr) {
            handler->OnModified(attributes);
            ++called;
        }
    }
    // Can be lower than the count in the transcript line: with three handlers, if the first
    // unregisters the third, the line says 3 and the result is 2.
    return called;
}

// Follows the same steps as fireAttributesModified; the flag selects which of the two handler
// methods is called for the whole list.
std::size_t EventHub::fireAttributeFoldersChanged(const std::vector<API_Guid>& folders, bool created) {
    std::vector<API_Guid> ids;
    {
        std::lock_guard lock(eventsMutex);
        for (const auto& owned : folderHandlers) {
            ids.push_back(owned.id);
        }
    }
    transcript.add(LineKind::Event, std::string("attribute folders ") + (created ? "created" : "modified") +
                                        " (" + std::to_string(folders.size()) + "), " +
                                        std::to_string(ids.size()) + " handler(s)");
    std::size_t called = 0;
    for (const API_Guid& id : ids) {
        API_IAttributeFolderEventHandler* handler = nullptr;
        {
            // As for attributes: an unregistered handler is only retired, so the pointer stays valid.
            std::lock_guard lock(eventsMutex);
            const auto it = std::find_if(folderHandlers.begin(), folderHandlers.end(),
                                         [&](const auto& owned) { return owned.id == id; });
            handler = it == folderHandlers.end() ? nullptr : it->handler.get();
        }
        if (handler == nullptr) {
            continue;
        }
        if (created) {
            handler->OnCreated(folders);
        } else {
            handler->OnModified(folders);
        }
        ++called;
    }
    return called;
}

bool EventHub::isObserved(const GS::Guid& guid) const {
    std::lock_guard lock(eventsMutex);
    return observed.contains(guid);
}

std::size_t EventHub::observedCount() const {
    std::lock_guard lock(eventsMutex);
    return observed.size();
}

// Retired handlers are not counted, even though their objects may still exist.
std::size_t EventHub::attributeHandlerCount() const {
    std::lock_guard lock(eventsMutex);
    return attributeHandlers.size();
}

std::size_t EventHub::attributeFolderHandlerCount() const {
    std::lock_guard lock(eventsMutex);
    return folderHandlers.size();
}

bool EventHub::hasProjectHandler() const {
    std::lock_guard lock(eventsMutex);
    return projectHandler != nullptr;
}

// Gives 0 when no project handler is installed.
API_NotifyEventID EventHub::projectEventMask() const {
    std::lock_guard lock(eventsMutex);
    return projectMask;
}

bool EventHub::hasNewElementHandler() const {
    std::lock_guard lock(eventsMutex);
    return newElementHandler != nullptr;
}

bool EventHub::hasElementObserver() const {
    std::lock_guard lock(eventsMutex);
    return observerHandler != nullptr;
}

// Unlike unregisterHandler this destroys the handlers at once, so it must not run while one of
// them is being called. The number used for handler ids is not reset, so ids from before the call
// are not handed out again.
void EventHub::clear() {
    std::vector<Owned<API_IAttributeEventHandler>> attributes;
    std::vector<Owned<API_IAttributeFolderEventHandler>> folders;
    std::vector<std::unique_ptr<API_IEventHandler>> old;
    {
        std::lock_guard lock(eventsMutex);
        attributes.swap(attributeHandlers);
        folders.swap(folderHandlers);
        old.swap(retired);
        projectHandler = nullptr;
        projectMask = 0;
        newElementHandler = nullptr;
        observerHandler = nullptr;
        observed.clear();
    }
    // The objects are destroyed here, outside the lock: their destructors are the add-on's code.
}

void EventHub::releaseRetired() {
    std::vector<std::unique_ptr<API_IEventHandler>> old;
    {
        std::lock_guard lock(eventsMutex);
        // Swapping empties the list under the lock, and the objects go when old leaves scope,
        // after the lock is released. A destructor can therefore call the hub again. Pointers
        // taken by a running fire call would dangle, so call this between events.
        old.swap(retired);
    }
}

} // namespace sim
