/*
 * Keeps the single ModeFlags object that all callers of modes() share.
 */
#include "vexac/CommandState.hpp"

namespace vexac {

ModeFlags& modes() {
    static ModeFlags flags;
    return flags;
}

} // namespace vexac
