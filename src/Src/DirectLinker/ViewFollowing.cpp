#include "DirectLinker/ViewFollowing.hpp"

#include "ui/PaletteRefresh.hpp"

namespace renderlink {

namespace {
ViewFollower* installedFollower = nullptr; // main thread only
} // namespace

ViewFollower::~ViewFollower() = default;

void setViewFollower(ViewFollower* follower) {
    installedFollower = follower;
}

void attachViewFollowing(const Modeler::SightPtr& sight, renderer::Session session) {
    if (installedFollower != nullptr) {
        installedFollower->attach(sight, session);
    }
    // The palette's Sync View control shows following as on, also without a session.
    ui::SetPaletteViewFollowing(true);
}

void detachViewFollowing() {
    if (installedFollower != nullptr) {
        installedFollower->detach();
    }
    ui::SetPaletteViewFollowing(false);
}

} // namespace renderlink
