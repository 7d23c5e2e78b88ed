#include "vexac/ProjectEventNames.hpp"

namespace vexac {

std::string projectEventNames(API_NotifyEventID eventCode) {
    std::string names;
    for (const auto& [code, name] : API_NotifyEventNames) {
        if ((eventCode & code) == 0) {
            continue;
        }
        if (!names.empty()) {
            names += '|';
        }
        names += name;
    }
    return names;
}

} // namespace vexac
