// The temporary folder's ownership, the same on every system.

#include "sim/os/TempFolder.hpp"

#include <utility>

namespace sim::os {

// The source is left with an empty path, so its destructor deletes nothing.
TempFolder::TempFolder(TempFolder&& other) noexcept : path_(std::exchange(other.path_, {})) {}

TempFolder& TempFolder::operator=(TempFolder&& other) noexcept {
    if (this != &other) {
        // The folder held so far is deleted first; without the self-assignment test, that would
        // delete the folder being kept.
        remove();
        path_ = std::exchange(other.path_, {});
    }
    return *this;
}

TempFolder::~TempFolder() {
    remove();
}

void TempFolder::remove() noexcept {
    if (!path_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
        // Cleared even when the deletion failed, so a second call does nothing.
        path_.clear();
    }
}

} // namespace sim::os
