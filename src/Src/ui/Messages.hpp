#pragma once
// The messages the add-on shows: message dialogs built from its own dialog resources (ShowMessage) and
// the host's standard alert. Shown on the host's main thread only. The texts of every message live in
// MessageCatalogue.hpp.

#include "GSRoot.hpp"
#include "util/MessageCatalogue.hpp"

#include <cstdint>

namespace ui {

// Shows the modal message `dialogId` with the caller's title and text; returns 1 once the user has
// closed it. A dialog resource that cannot be loaded shows nothing (still 1).
std::int32_t ShowMessage(std::int16_t dialogId, const GS::UniString& title, const GS::UniString& text);
std::int32_t ShowMessage(const vexac::Message& message);

// Shows the message dialog with its stored title and the caller's text.
std::int32_t ShowMessageText(std::int16_t dialogId, const GS::UniString& text);

// The host's alert of type -3 with an empty secondary text and the one button "OK".
void ShowHostAlert(const GS::UniString& title, const GS::UniString& text);
void ShowHostAlert(const vexac::Alert& alert);

} // namespace ui
