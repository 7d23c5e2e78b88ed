// The fixture's project, element and attribute events, and its observer of the 3D view's camera.

#include "fixture.hpp"

#include <atomic>
#include <cstdio>
#include <memory>

namespace fixture {

namespace {

// Turns host notifications into journal entries. The project handler is installed by Initialize,
// the element, attribute and folder handlers by startTracking, and the camera observer by
// followCamera. Element observers are attached one by one: to the walls found when a project
// opens, and to new elements as they are reported. The two ids here are filled in by startTracking
// and handed back by stopTracking to unregister the handlers.
API_Guid attributeHandlerId;
API_Guid folderHandlerId;
// Cleared by ignoreNewElements and set again by forgetEventOptions, which FreeData calls so that
// the choice doesn't outlast one run of the add-on.
std::atomic<bool> observeNewElements{true};

GSErrCode elementEventHandler(const API_NotifyElementType* event) {
    switch (event->notifID) {
    case APINotifyElement_New:
        journal("new " + guidText(event->elemHead.guid));
        // Observe the new element too, so that its later changes are reported (unless told not to).
        return observeNewElements ? Host::attachElementObserver(event->elemHead.guid, 0) : NoError;
    case APINotifyElement_Change:
        journal("change " + guidText(event->elemHead.guid));
        return NoError;
    case APINotifyElement_Delete:
        journal("delete " + guidText(event->elemHead.guid));
        return NoError;
    case APINotifyElement_EndEvents:
        journal("end");
        return NoError;
    default:
        journal("element event " + std::to_string(event->notifID));
        return NoError;
    }
}

// startTracking passes the host a unique_ptr to this object and keeps only the id, so the handler
// must not be reached from here afterwards.
class AttributeHandler : public API_IAttributeEventHandler {
public:
    GS::UniString GetName() const override { return "FixtureAttributeHandler"; }
    void SetNotifier(API_IEventNotifier& notifier) override {
        // Casting the address makes a notifier of another type give null rather than an exception,
        // and the journal then says "foreign notifier".
        journal(dynamic_cast<API_AddonEventNotifier*>(&notifier) != nullptr ? "notifier"
                                                                            : "foreign notifier");
    }
    void OnCreated(const std::vector<API_Guid>&) override { journal("attribute created"); }
    void OnModified(const std::vector<API_Guid>& attributes) override {
        journal("attribute modified " + std::to_string(attributes.size()));
    }
    void OnDeleted(const std::vector<API_Guid>&) override { journal("attribute deleted"); }
};

class FolderHandler : public API_IAttributeFolderEventHandler {
public:
    GS::UniString GetName() const override { return "FixtureFolderHandler"; }
    void SetNotifier(API_IEventNotifier&) override {}
    void OnCreated(const std::vector<API_Guid>& folders) override {
        // front() on an empty vector is undefined, hence the test. Only the first folder is named,
        // however many came.
        journal("folder created " + (folders.empty() ? std::string("none") : guidText(folders.front())));
    }
    void OnModified(const std::vector<API_Guid>& folders) override {
        journal("folder modified " + (folders.empty() ? std::string("none") : guidText(folders.front())));
    }
    void OnDeleted(const std::vector<API_Guid>&) override { journal("folder deleted"); }
};

class CameraFollower : public Modeler::ISightObserver {
public:
    void CameraChanged(const Modeler::Camera& camera) override {
        char text[80];
        // %g prints at most 13 characters, as in -1.23457e+308. Three of them with the word, the
        // spaces and the terminator need 49 of the 80.
        std::snprintf(text, sizeof text, "camera %g %g %g", camera.GetViewPoint().x, camera.GetViewPoint().y,
                      camera.GetViewPoint().z);
        journal(text);
    }
    void SourceDestroyed(Modeler::Sight*) override { journal("sight gone"); }
};

// Attached by reference to a sight, so it has to outlive the attachment; a local variable in
// followCamera would be gone too early.
CameraFollower follower;

} // namespace

GSErrCode projectEventHandler(API_NotifyEventID code, std::int32_t) {
    switch (code) {
    case APINotify_Open: {
        std::vector<API_Guid> walls;
        Host::getElementList(1, &walls);
        // elementEventHandler attaches an observer only when it gets a new-element event, so walls
        // already in the project are attached here.
        for (const API_Guid& wall : walls) {
            Host::attachElementObserver(wall, 0);
        }
        journal("open " + std::to_string(walls.size()));
        return NoError;
    }
    case APINotify_Close:
        journal("close");
        return NoError;
    case APINotify_Quit:
        // Adds the Q that FreeData expects; without it FreeData would answer an error.
        noteQuit();
        journal("quit");
        return NoError;
    case APINotify_ChangeWindow: {
        API_WindowInfo window;
        // The code isn't looked at, so the journal shows whatever typeID the structure holds after
        // the call.
        Host::getCurrentWindow(&window);
        journal("window " + std::to_string(window.typeID));
        return NoError;
    }
    default:
        journal("project event " + std::to_string(code)); // the mask should have kept these away
        return NoError;
    }
}

GSErrCode startTracking() {
    // The same function serves new elements and observed ones and tells them apart by notifID.
    // Because the codes are joined with OR, the later steps run even when an earlier one fails.
    GSErrCode result = Host::reportNewElements(elementEventHandler);
    result |= Host::installElementObserver(elementEventHandler);
    result |= Host::registerAttributeEventHandler(std::make_unique<AttributeHandler>(), &attributeHandlerId);
    result |= Host::registerAttributeFolderEventHandler(std::make_unique<FolderHandler>(), &folderHandlerId);
    journal("tracking " + codeText(result));
    return result;
}

GSErrCode stopTracking() {
    // A null handler is passed for both element calls, while the attribute and folder handlers go
    // by the ids that startTracking stored, so it has to have run before.
    GSErrCode result = Host::reportNewElements(nullptr);
    result |= Host::installElementObserver(nullptr);
    result |= Host::unregisterEventHandler(attributeHandlerId);
    result |= Host::unregisterEventHandler(folderHandlerId);
    journal("stopped " + codeText(result));
    return result;
}

GSErrCode ignoreNewElements() {
    // Affects only elements reported from now on; observers already attached stay, and new
    // elements are still journaled.
    observeNewElements = false;
    journal("ignoring new elements");
    return NoError;
}

void forgetEventOptions() {
    observeNewElements = true;
}

GSErrCode followCamera() {
    Modeler::SightPtr sight;
    const GSErrCode result = Host::getCurrentSight(&sight);
    // A null sight is checked apart from the code, since the attach below dereferences it. In that
    // case "no sight" is journaled and the host's own code is returned, even if it is NoError.
    if (result != NoError || sight == nullptr) {
        journal("no sight");
        return result;
    }
    sight->Attach(follower);
    journal("following");
    return NoError;
}

} // namespace fixture
