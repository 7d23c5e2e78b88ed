#pragma once
// Raised when the user cancels in the host's progress window; the transfers turn it into the host's
// cancel code.

#include <stdexcept>

namespace WRL {

class Cancel : public std::runtime_error {
public:
    Cancel() : std::runtime_error("cancelled by the user") {}
    static constexpr int code = -7003;
};

} // namespace WRL
