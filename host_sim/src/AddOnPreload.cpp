#include "AddOnPreload.hpp"

#include <dlfcn.h>

#include <utility>

namespace sim {

AddOnPreload::AddOnPreload(std::filesystem::path module) : module_(std::move(module)) {
    helper_ = std::thread([this] { handle_ = dlopen(module_.c_str(), RTLD_NOW | RTLD_LOCAL); });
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
    if (handle_ != nullptr) {
        dlclose(std::exchange(handle_, nullptr));
    }
}

} // namespace sim
