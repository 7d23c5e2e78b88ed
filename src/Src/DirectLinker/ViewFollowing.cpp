#include "DirectLinker/ViewFollowing.hpp"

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
}

void detachViewFollowing() {
    if (installedFollower != nullptr) {
        installedFollower->detach();
    }
}

} // namespace renderlink
