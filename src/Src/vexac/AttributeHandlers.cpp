/*
 * Turns the host's attribute and folder notifications into requests for a debounced live transfer.
 * The lists of changed items are ignored: created, modified and deleted alike end in
 * attributesChanged, so the kind of change makes no difference to what is requested.
 */
#include "vexac/AttributeHandlers.hpp"

#include "vexac/CommandState.hpp"
#include "vexac/LiveSync.hpp"

namespace vexac {

namespace {

void attributesChanged() {
    // The mode is read at each notification, so a change arriving while it is off is dropped, not
    // kept for when it is switched on.
    if (modes().liveModeOn) {
        triggerDebouncedPass();
    }
}

} // namespace

void AttributeEventHandler::SetNotifier(API_IEventNotifier& notifier) {
    // Only the host's own notifier calls back; another kind is ignored.
    static_cast<void>(dynamic_cast<API_AddonEventNotifier*>(&notifier));
}
void AttributeEventHandler::OnCreated(const std::vector<API_Guid>&) {
    attributesChanged();
}
void AttributeEventHandler::OnModified(const std::vector<API_Guid>&) {
    attributesChanged();
}
void AttributeEventHandler::OnDeleted(const std::vector<API_Guid>&) {
    attributesChanged();
}

void AttributeFolderEventHandler::SetNotifier(API_IEventNotifier& notifier) {
    static_cast<void>(dynamic_cast<API_AddonEventNotifier*>(&notifier));
}
void AttributeFolderEventHandler::OnCreated(const std::vector<API_Guid>&) {
    attributesChanged();
}
void AttributeFolderEventHandler::OnModified(const std::vector<API_Guid>&) {
    attributesChanged();
}
void AttributeFolderEventHandler::OnDeleted(const std::vector<API_Guid>&) {
    attributesChanged();
}

} // namespace vexac
