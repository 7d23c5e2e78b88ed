#pragma once
// The add-on's module and the libraries it needs, mapped by the loader on a helper thread while the host
// reads the project's model: with a building of real size the two take about as long as each other, and
// the second core is idle meanwhile. The host's own load of the module then finds it mapped already.
// Nothing of the add-on is called here: its entry points are looked up and called by the host's load,
// on the main thread, as before.

#include "sim/os/Library.hpp"

#include <filesystem>
#include <thread>

namespace sim {

class AddOnPreload {
public:
    explicit AddOnPreload(std::filesystem::path module);
    ~AddOnPreload();
    AddOnPreload(const AddOnPreload&) = delete;
    AddOnPreload& operator=(const AddOnPreload&) = delete;

    // Waits for the helper to finish mapping: before the host's load, so that what the module's start-up
    // wrote on the helper is seen by the main thread through the join, not only through the loader's lock.
    void wait();
    // Waits for the helper and lets go of its hold on the module, so that the loader keeps it only for the
    // host's own load (whose unload is then the last). A module that could not be mapped is left to the
    // host's load to report.
    void release();

private:
    std::filesystem::path module_;
    os::Library library_; // written by the helper, read after it is joined
    std::thread helper_;
};

} // namespace sim
