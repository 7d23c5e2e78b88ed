#pragma once
// A host action that cannot be carried out (unknown element, disabled menu item, no add-on...).
// The scenario runner reports it as the failure of the step that asked for the action.

#include <stdexcept>

namespace sim {

class HostError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace sim
