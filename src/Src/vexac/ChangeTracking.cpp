#include "vexac/ChangeTracking.hpp"
#include "util/Boundary.hpp"

#include "DirectLinker/SceneSync.hpp"
#include "DirectLinker/TransferMode.hpp"
#include "util/Log.hpp"
#include "vexac/AttributeHandlers.hpp"
#include "vexac/CommandState.hpp"

#include "HostCalls.hpp"

#include <exception>
#include <memory>
#include <vector>

namespace vexac {

namespace {

struct RegisteredHandler {
    API_Guid id{};
    bool registered = false;
};

RegisteredHandler attributeHandler;
RegisteredHandler attributeFolderHandler;
bool trackingInstalled = false;

template <class Handler, class Register>
void registerHandler(RegisteredHandler& handler, Register registerCall) {
    if (handler.registered) {
        return;
    }
    handler.id = APINULLGuid;
    // The flag follows the host's answer, so a refused registration leaves it false and
    // unregisterHandler then skips the unused id.
    handler.registered = registerCall(std::make_unique<Handler>(), &handler.id) == NoError;
}

void unregisterHandler(RegisteredHandler& handler) {
    if (handler.registered) {
        Host::unregisterEventHandler(handler.id);
        handler.registered = false;
    }
}

} // namespace

void AttachElementObservers(API_ElemTypeID elementType) {
    std::vector<API_Guid> elements;
    // A failed list skips only this type; AttachAllElementObservers goes on with the next one.
    if (Host::getElementList(elementType, &elements) != NoError) {
        return;
    }
    for (const API_Guid& guid : elements) {
        Host::attachElementObserver(guid, 0);
    }
}

void AttachAllElementObservers() {
    for (const API_ElemTypeID type : kObservedElementTypes) {
        AttachElementObservers(type);
    }
}

void SetAttributeHandlers(bool on) {
    if (on) {
        registerHandler<AttributeEventHandler>(
            attributeHandler, [](std::unique_ptr<AttributeEventHandler> handler, API_Guid* id) {
                return Host::registerAttributeEventHandler(std::move(handler), id);
            });
        // The folder handler depends on the attribute handler: when the host refuses the first,
        // neither is registered.
        if (attributeHandler.registered) {
            registerHandler<AttributeFolderEventHandler>(
                attributeFolderHandler,
                [](std::unique_ptr<AttributeFolderEventHandler> handler, API_Guid* id) {
                    return Host::registerAttributeFolderEventHandler(std::move(handler), id);
                });
        }
        return;
    }
    unregisterHandler(attributeHandler);
    unregisterHandler(attributeFolderHandler);
}

void installChangeTracking() {
    if (trackingInstalled) {
        return;
    }
    Host::reportNewElements(&ElementEventHandler);
    Host::installElementObserver(&ElementEventHandler);
    SetAttributeHandlers(true);
    // Elements created while nothing reported them have no observer yet.
    AttachAllElementObservers();
    trackingInstalled = true;
}

// There is no check of trackingInstalled here: stopping the link can call this twice, and the
// second call only repeats the two null callbacks because both handlers are already marked
// unregistered.
void removeChangeTracking() {
    Host::reportNewElements(nullptr);
    Host::installElementObserver(nullptr);
    SetAttributeHandlers(false);
    trackingInstalled = false;
}

} // namespace vexac

GSErrCode ElementEventHandler(const API_NotifyElementType* elementEvent) {
    if (elementEvent == nullptr) {
        return NoError;
    }
    try {
        switch (elementEvent->notifID) {
        case APINotifyElement_New:
            Host::attachElementObserver(elementEvent->elemHead.guid, 0);
            break;
        case APINotifyElement_EndEvents:
            if (vexac::modes().liveModeOn) {
                runSceneSync(kTransferLive, APINULLGuid);
            }
            break;
        default:
            break; // the transfer at the end of the batch works out what changed
        }
    } catch (...) {
        VEXA_LOG_CAUGHT(err, "");
    }
    return NoError;
}
