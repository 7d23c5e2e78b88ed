#pragma once
// Change tracking: the host reports new elements, changes of observed elements and attribute changes to
// the add-on, which turns them into live transfers while live mode is on. Main thread only.

#include "HostAPI.hpp"

namespace vexac {

// The element types whose elements are observed, in the order they are attached.
inline constexpr API_ElemTypeID kObservedElementTypes[] = {3,  5,  1,  2,  4,  6,  7,  8,  9,  10, 37, 38,
                                                           43, 45, 47, 48, 49, 50, 59, 70, 71, 72, 150};

// Attaches the host's element observer to every element of the type; host errors are ignored.
void AttachElementObservers(API_ElemTypeID elementType);
// AttachElementObservers for every observed type.
void AttachAllElementObservers();

// Registers the attribute and attribute-folder handlers (on), or unregisters those registered (off).
// Registering while registered changes nothing.
void SetAttributeHandlers(bool on);

// New elements and observed elements reported to ElementEventHandler, attribute handlers registered,
// and every element of the observed types observed (elements created while tracking was off too).
// Installing while installed changes nothing.
void installChangeTracking();
// The same host calls without handlers, and the attribute handlers unregistered.
void removeChangeTracking();

} // namespace vexac

// The host's element-event callback: observes new elements; at the end of a batch of element events
// runs a live transfer when live mode is on. Returns 0.
GSErrCode ElementEventHandler(const API_NotifyElementType* elementEvent);
