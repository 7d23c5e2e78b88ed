/*
 * Holds one process-wide callback that is asked, by call name, whether a call may proceed; with
 * none installed, all pass.
 */
#include "HostThreads.hpp"

#include <atomic>

namespace HostThreads {

namespace {
std::atomic<CallCheck> installed{nullptr};
} // namespace

void setCallCheck(CallCheck check) {
    installed.store(check);
}

bool admits(const char* call) {
    const CallCheck check = installed.load();
    return check == nullptr || check(call);
}

} // namespace HostThreads
