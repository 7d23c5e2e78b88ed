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

// The handlers keep nothing of their notifier: the host calls them back directly.
void AttributeEventHandler::SetNotifier(API_IEventNotifier&) {}
void AttributeEventHandler::OnCreated(const std::vector<API_Guid>&) {
    attributesChanged();
}
void AttributeEventHandler::OnModified(const std::vector<API_Guid>&) {
    attributesChanged();
}
void AttributeEventHandler::OnDeleted(const std::vector<API_Guid>&) {
    attributesChanged();
}

void AttributeFolderEventHandler::SetNotifier(API_IEventNotifier&) {}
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
