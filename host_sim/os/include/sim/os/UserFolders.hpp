#pragma once
// The current user's own folders that the renderer stand-in keeps its state in.

#include <filesystem>

namespace sim::os {

// Where programs keep the user's state such as logs (POSIX: $XDG_STATE_HOME when absolute, else
// ~/.local/state from $HOME when absolute; Windows: the local application-data folder). Empty when it
// cannot be determined. Not created.
std::filesystem::path userStateFolder();

} // namespace sim::os
