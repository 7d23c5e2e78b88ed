#include "AddOnPreload.hpp"

#include <string>
#include <utility>

namespace sim {

AddOnPreload::AddOnPreload(std::filesystem::path module) : module_(std::move(module)) {
    helper_ = std::thread([this] {
        std::string ignored; // the host's own load reports why a module cannot be loaded
        library_ = os::loadLibraryFile(module_, ignored);
    });
}

AddOnPreload::~AddOnPreload() {
    release();
}

void AddOnPreload::wait() {
    if (helper_.joinable()) {
        helper_.join();
    }
}

void AddOnPreload::release() {
    wait();
    library_.reset();
}

} // namespace sim
