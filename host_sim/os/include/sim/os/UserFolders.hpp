#pragma once
// The current user's own folders: the one the renderer stand-in keeps its state in, and the one the
// add-on keeps its configuration in (which scenarios name).

#include <filesystem>

namespace sim::os {

// Where programs keep the user's state such as logs (POSIX: $XDG_STATE_HOME when absolute, else
// ~/.local/state from $HOME when absolute; Windows: the local application-data folder). Empty when it
// cannot be determined. Not created.
std::filesystem::path userStateFolder();

// Where programs keep the user's configuration, the add-on's roaming application-data folder (POSIX:
// $XDG_CONFIG_HOME when absolute, else ~/.config from $HOME when absolute; Windows: the roaming
// application-data folder). Empty when it cannot be determined. Not created.
std::filesystem::path userConfigFolder();

} // namespace sim::os
