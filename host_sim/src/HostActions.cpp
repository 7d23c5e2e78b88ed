// What a user does in the simulated host: menu commands, palette clicks, edits, camera moves.

#include "sim/Host.hpp"
#include "sim/TextUtil.hpp"

#include <cstdio>

namespace sim {

// ---------------------------------------------------------------- menus

MenuItem Host::menuItem(std::string_view labelOrId) const {
    // Throws for an unknown label or id, so runMenuCommand can use the returned item without
    // testing whether it was found.
    std::optional<MenuItem> item = menus.find(labelOrId);
    if (!item) {
        throw HostError("no menu item " + quote(labelOrId));
    }
    return *item;
}

// Judged against the window that is current at the moment of the call; runMenuCommand asks just
// before it runs the handler.
bool Host::isMenuItemEnabled(const MenuItem& item) const {
    return MenuRegistry::isEnabled(item, currentWindow());
}

GSErrCode Host::runMenuCommand(std::string_view labelOrId) {
    const AddOnCall call(*this);
    const MenuItem item = menuItem(labelOrId);
    const std::string name = quote(item.parsed.label) + " (" + std::to_string(item.listId) + ")";
    if (!isMenuItemEnabled(item)) {
        throw HostError("the menu item " + name + " is disabled");
    }
    if (item.handler == nullptr) {
        throw HostError("no command handler is installed for the menu item " + name);
    }
    lines.add(LineKind::Menu, "run " + name);
    API_MenuParams params;
    params.menuItemRef.menuResID = item.listId;
    params.menuItemRef.itemIndex = item.itemIndex;
    const GSErrCode result = item.handler(&params);
    lines.add(LineKind::Menu, name + " -> " + errorText(result));
    return result;
}

// ---------------------------------------------------------------- palettes

void Host::clickPaletteItem(std::int16_t item) {
    const AddOnCall call(*this);
    const std::vector<DG::Palette*> palettes = ui.visiblePalettes();
    if (palettes.empty()) {
        throw HostError("no palette is shown");
    }
    DG::Palette* palette = palettes.back();
    const DG::Item* object = palette->GetItem(item);
    const std::string name =
        "palette " + std::to_string(palette->GetResId()) + " item " + std::to_string(item);
    if (object == nullptr) {
        throw HostError(name + " does not exist");
    }
    if (!object->IsEnabled()) {
        throw HostError(name + " is disabled");
    }
    lines.add(LineKind::Palette, "click " + name);
    palette->HostClickItem(item);
}

void Host::closePalette() {
    const AddOnCall call(*this);
    const std::vector<DG::Palette*> palettes = ui.visiblePalettes();
    if (palettes.empty()) {
        throw HostError("no palette is shown");
    }
    lines.add(LineKind::Palette, "close box of palette " + std::to_string(palettes.back()->GetResId()));
    palettes.back()->HostCloseBox();
}

// ---------------------------------------------------------------- edits

GS::Guid Host::newElementGuid() {
    // Counts up until the database knows no element with the id. With copyCounter at 9, the first
    // try ends in 00000000000A. The counter is not reset, so later calls go on from there. The
    // text has 36 characters and fits the buffer with its terminator.
    for (;;) {
        char text[40];
        std::snprintf(text, sizeof text, "5EED0000-0000-4000-8000-%012X", ++copyCounter);
        GS::Guid guid{std::string_view(text)};
        if (!database.typeOf(guid)) {
            return guid;
        }
    }
}

void Host::moveElement(const GS::Guid& guid, const ModelerAPI::Vector& delta) {
    const AddOnCall call(*this);
    requireProject("edit");
    const ElementChange change = database.move(guid, delta);
    lines.add(LineKind::Edit, "move " + guid.ConvertToString() + " by " +
                                  pointText(delta.x, delta.y, delta.z) + ", generation id " +
                                  std::to_string(change.genId));
    hub.fireElementBatch({change});
}

GS::Guid Host::copyElement(const GS::Guid& guid, const ModelerAPI::Vector& delta,
                           std::optional<GS::Guid> newGuid) {
    const AddOnCall call(*this);
    requireProject("edit");
    const GS::Guid target = newGuid ? *newGuid : newElementGuid();
    const ElementChange change = database.copy(guid, delta, target);
    lines.add(LineKind::Edit, "copy " + guid.ConvertToString() + " as " + target.ConvertToString() +
                                  " moved by " + pointText(delta.x, delta.y, delta.z) + ", generation id " +
                                  std::to_string(change.genId));
    hub.fireElementBatch({change});
    return target;
}

void Host::deleteElement(const GS::Guid& guid) {
    const AddOnCall call(*this);
    requireProject("edit");
    const ElementChange change = database.remove(guid);
    lines.add(LineKind::Edit, "delete " + guid.ConvertToString());
    hub.fireElementBatch({change});
}

void Host::changeMaterial(const std::string& nameOrIndex, const MaterialChange& change) {
    const AddOnCall call(*this);
    requireProject("edit");
    const std::vector<API_Guid> changed = database.changeMaterial(nameOrIndex, change);
    lines.add(LineKind::Edit, "material " + quote(nameOrIndex) + ": " + change.describe() + " (" +
                                  std::to_string(changed.size()) + " attribute(s))");
    hub.fireAttributesModified(changed);
}

void Host::createMaterialFolder(const std::string& name) {
    const AddOnCall call(*this);
    requireProject("edit");
    const API_Guid folder = materialFolders.create(name);
    lines.add(LineKind::Edit,
              "material folder " + quote(name) + " created as " + APIGuid2GSGuid(folder).ConvertToString());
    hub.fireAttributeFoldersChanged({folder}, true);
}

void Host::renameMaterialFolder(const std::string& name, const std::string& newName) {
    const AddOnCall call(*this);
    requireProject("edit");
    const API_Guid folder = materialFolders.rename(name, newName);
    lines.add(LineKind::Edit, "material folder " + quote(name) + " renamed " + quote(newName));
    hub.fireAttributeFoldersChanged({folder}, false);
}

// ---------------------------------------------------------------- the 3D view's camera

void Host::moveCamera(const Modeler::Camera& newCamera) {
    const AddOnCall call(*this);
    Modeler::SightPtr current;
    {
        std::lock_guard lock(stateMutex);
        if (!projectOpen) {
            throw HostError("no project is open to move the camera in");
        }
        current = sight;
    }
    const ModelerAPI::Vertex& eye = newCamera.GetViewPoint();
    const ModelerAPI::Vertex& target = newCamera.GetTargetPoint();
    lines.add(LineKind::Camera, "eye " + pointText(eye.x, eye.y, eye.z) + ", target " +
                                    pointText(target.x, target.y, target.z) + ", roll " +
                                    numberText(newCamera.GetRollAngle()) + ", field of view " +
                                    numberText(newCamera.GetFieldOfView()) + "; " +
                                    std::to_string(current->ObserverCount()) + " observer(s)");
    current->SetCamera(newCamera);
}

// Returns a copy taken under the lock, so the caller's value does not change with later camera
// moves.
Modeler::Camera Host::camera() const {
    std::lock_guard lock(stateMutex);
    return sight->GetCamera();
}

std::size_t Host::cameraObserverCount() const {
    std::lock_guard lock(stateMutex);
    return sight->ObserverCount();
}

} // namespace sim
