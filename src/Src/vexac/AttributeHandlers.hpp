#pragma once
// The host's attribute and attribute-folder event handlers: every notification triggers the debounced
// live transfer while live mode is on. The host owns them once registered.

#include "HostAPI.hpp"

namespace vexac {

class AttributeEventHandler : public API_IAttributeEventHandler {
public:
    GS::UniString GetName() const override { return "AttributeEventHandler"; }
    void SetNotifier(API_IEventNotifier& notifier) override;
    void OnCreated(const std::vector<API_Guid>& attributes) override;
    void OnModified(const std::vector<API_Guid>& attributes) override;
    void OnDeleted(const std::vector<API_Guid>& attributes) override;
};

class AttributeFolderEventHandler : public API_IAttributeFolderEventHandler {
public:
    GS::UniString GetName() const override { return "AttributeFolderEventHandler"; }
    void SetNotifier(API_IEventNotifier& notifier) override;
    void OnCreated(const std::vector<API_Guid>& folders) override;
    void OnModified(const std::vector<API_Guid>& folders) override;
    void OnDeleted(const std::vector<API_Guid>& folders) override;
};

} // namespace vexac
