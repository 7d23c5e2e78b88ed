/*
 * Keeps one replaceable presenter callback and forwards to it; without one, true tells the caller
 * not to ask again.
 */
#include "update/UpdateOffer.hpp"

#include <utility>

namespace update {

namespace {
UpdatePresenter presenter; // main thread only
} // namespace

void setUpdatePresenter(UpdatePresenter newPresenter) {
    presenter = std::move(newPresenter);
}

bool showUpdateResult(bool explicitCheck) {
    if (presenter) {
        return presenter(explicitCheck);
    }
    return true;
}

} // namespace update
