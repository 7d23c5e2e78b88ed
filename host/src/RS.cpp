/*
 * Keeps registered resource sets in one process-wide table under integer handles and looks up
 * dialogs, icons and strings in them. A caller registers a set, uses the returned handle for
 * lookups, and unregisters it last, since that destroys the set. An unknown handle or id is
 * reported by the return value, not by an exception.
 */
#include "RS.hpp"

#include <map>
#include <memory>
#include <mutex>

namespace RS {

namespace {

// Modules stay at a fixed address while registered: findResourceModule hands out pointers.
class ModuleRegistry {
public:
    static ModuleRegistry& instance() {
        static ModuleRegistry registry;
        return registry;
    }

    GSResModule add(ModuleResources resources) {
        std::lock_guard lock(modulesMutex);
        // Handles count up from 1 and are not given back on removal, so an old handle does not
        // lead to a module registered later.
        const GSResModule handle = nextHandle++;
        modules.emplace(handle, std::make_unique<const ModuleResources>(std::move(resources)));
        return handle;
    }

    void remove(GSResModule module) {
        std::lock_guard lock(modulesMutex);
        modules.erase(module);
    }

    const ModuleResources* find(GSResModule module) const {
        // The lock covers the search only. The returned pointer is used without it, so the module
        // must stay registered as long as the pointer is in use.
        std::lock_guard lock(modulesMutex);
        const auto it = modules.find(module);
        return it == modules.end() ? nullptr : it->second.get();
    }

private:
    mutable std::mutex modulesMutex;
    std::map<GSResModule, std::unique_ptr<const ModuleResources>> modules;
    GSResModule nextHandle = 1;
};

} // namespace

GSResModule registerResourceModule(ModuleResources resources) {
    return ModuleRegistry::instance().add(std::move(resources));
}

void unregisterResourceModule(GSResModule module) {
    ModuleRegistry::instance().remove(module);
}

const ModuleResources* findResourceModule(GSResModule module) {
    return ModuleRegistry::instance().find(module);
}

std::optional<DialogTemplate> loadDialog(GSResModule module, std::int16_t dialogId) {
    const ModuleResources* resources = findResourceModule(module);
    if (resources == nullptr) {
        return std::nullopt;
    }
    const auto it = resources->dialogs.find(dialogId);
    if (it == resources->dialogs.end()) {
        return std::nullopt;
    }
    // Returned by value: the caller's template does not depend on the module staying registered.
    return it->second;
}

bool hasIcon(GSResModule module, std::int32_t iconId) {
    const ModuleResources* resources = findResourceModule(module);
    return resources != nullptr && resources->icons.contains(iconId);
}

} // namespace RS

bool RSGetIndString(GS::UniString* result, std::int16_t listId, std::int32_t index, GSResModule module) {
    if (result == nullptr) {
        return false;
    }
    *result = GS::UniString();
    const RS::ModuleResources* resources = RS::findResourceModule(module);
    if (resources == nullptr) {
        return false;
    }
    const auto list = resources->stringLists.find(listId);
    // Strings count from 1. The test below 1 is needed because 0 would pass the size test and then
    // be read at position -1. On failure the result is left empty.
    if (list == resources->stringLists.end() || index < 1 ||
        static_cast<std::size_t>(index) > list->second.size()) {
        return false;
    }
    *result = list->second[static_cast<std::size_t>(index) - 1];
    return true;
}
