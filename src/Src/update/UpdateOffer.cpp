#include "update/UpdateOffer.hpp"

#include <utility>

namespace update {

namespace {
UpdatePresenter presenter; // main thread only
} // namespace

void setUpdatePresenter(UpdatePresenter newPresenter) {
    presenter = std::move(newPresenter);
}

void showUpdateResult(bool explicitCheck) {
    if (presenter) {
        presenter(explicitCheck);
    }
}

} // namespace update
