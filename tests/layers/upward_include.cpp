// A header of the commands layer (the top one), included from a lower layer's library.
#include "vexac/CommandState.hpp"

namespace {

[[maybe_unused]] bool linkedNow() {
    return vexac::modes().rendererLinked;
}

} // namespace
