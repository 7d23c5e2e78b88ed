#pragma once
// View following: while the camera observer is attached to the host's 3D view, every camera change that
// goes beyond the tolerance is sent to the renderer as it happens. The observer is attached at most once
// (a sight that already has it only gets the new session), and detached when following is switched off,
// the link stops, the project closes and the add-on unloads. Main thread only: the host notifies on the
// thread that runs the commands.

#include "renderer/RendererLibrary.hpp"

#include "Modeler.hpp"

namespace renderlink {

// Attaches the camera observer to `sight`, sending poses to `session`, sends the current camera at once
// and checks the palette's Sync View control. Without a session (0) nothing is attached or checked and
// the answer is false.
bool attachViewFollowing(const Modeler::SightPtr& sight, renderer::Session session);
// Detaches the observer from the sight it is attached to (nothing when none) and unchecks the palette's
// Sync View control.
void detachViewFollowing();
// Whether the observer is attached to a sight that still exists.
bool isViewFollowingAttached();

} // namespace renderlink
