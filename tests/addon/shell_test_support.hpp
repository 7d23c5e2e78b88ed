#pragma once
// Small fixtures shared by the add-on shell's tests: an environment variable that is restored when the
// test ends (the tests' shared one, tests/support/ScopedEnv.hpp).

#include "support/ScopedEnv.hpp"

namespace shelltest {

using test_support::ScopedEnv;

} // namespace shelltest
