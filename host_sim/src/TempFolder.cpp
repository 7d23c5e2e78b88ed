#include "TempFolder.hpp"

#include "sim/HostError.hpp"
#include "sim/os/Utf8Path.hpp"

#include <optional>
#include <utility>

namespace sim {

namespace {

os::TempFolder createTempFolder(const std::string& prefix) {
    std::optional<os::TempFolder> folder = os::TempFolder::create(prefix);
    if (!folder) {
        throw HostError("cannot create a temporary folder in " + os::utf8Of(os::systemTempFolder()));
    }
    return std::move(*folder);
}

} // namespace

TempFolder::TempFolder(const std::string& prefix) : folder_(createTempFolder(prefix)) {}

} // namespace sim
