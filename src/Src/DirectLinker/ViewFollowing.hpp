#pragma once
// Camera following: the renderer's view follows the 3D window's camera while an observer is attached to
// the host's 3D view. The camera synchroniser registers itself here; the commands and the window-change
// event attach and detach through these calls. Main thread only.

#include "renderer/RendererLibrary.hpp"

#include "Modeler.hpp"

namespace renderlink {

class ViewFollower {
public:
    virtual ~ViewFollower();
    virtual void attach(const Modeler::SightPtr& sight, renderer::Session session) = 0;
    virtual void detach() = 0;
};

// The camera synchroniser, or nullptr when none is installed.
void setViewFollower(ViewFollower* follower);

// Attaches the camera observer to `sight`, sending poses to `session`.
void attachViewFollowing(const Modeler::SightPtr& sight, renderer::Session session);
// Detaches it; nothing happens when none is attached.
void detachViewFollowing();

} // namespace renderlink
