#pragma once
// The update check's outcome, presented to the user. The update service registers its presenter here;
// the first Start of the renderer link per run presents the background check's result through it.
// Main thread only.

#include <functional>

namespace update {

// explicitCheck: the user asked (About's "Check Update"), so "already the newest" is shown too.
// Returns false when nothing could be presented yet (the automatic presentation while the request
// still runs): the caller asks again at its next occasion.
using UpdatePresenter = std::function<bool(bool explicitCheck)>;

void setUpdatePresenter(UpdatePresenter presenter);

// Presents the outcome through the registered presenter; nothing (and true) without one.
bool showUpdateResult(bool explicitCheck);

} // namespace update
