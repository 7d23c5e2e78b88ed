#pragma once
// The scenario checks of the renderer stand-in's state: nodes of the newest live session, passes, the
// sync mode and the accepted installation folder. Each throws HostError saying what was expected and
// what was found.

#include "GSRoot.hpp"
#include "sim/Scenario.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sim::renderer_checks {

// expect-node / expect-nodes: in the newest session the stand-in created and has not destroyed.
void expectNode(const GS::Guid& guid, bool present);
void expectNodeCount(std::int64_t count);

// expect-pass: the newest pass after the first `cursor` passes consists of `items` in order (a run of
// node items as a set); empty `items`: it sent nothing. Returns the cursor past that pass.
std::size_t expectPass(const std::vector<PassItem>& items, std::size_t cursor);
// expect-no-pass / expect-passes: passes started after the first `cursor`.
void expectPassCount(std::size_t count, std::size_t cursor);
// expect-pass-thread: every call of those names in the newest pass came on the host's main thread (the
// calling thread) or, for `mainThread` false, on other threads.
void expectPassThreads(bool mainThread, const std::vector<std::string>& calls);

void expectSyncMode(std::int32_t mode);
void expectRenderPath(const std::string& path);

} // namespace sim::renderer_checks
