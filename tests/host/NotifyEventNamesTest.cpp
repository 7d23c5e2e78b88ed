// The host's table of project event names, which the add-on's log line and the simulated host's
// transcript both read: one bit per code, in ascending order, and the declared codes under their names.

#include "HostAPI.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <string>

namespace {

// The add-on joins the names of a code's bits in table order and the simulated host looks a code up by
// value: both go wrong on a code of several bits, a repeated code or one out of order.
TEST(NotifyEventNames, CodesAreSingleBitsInAscendingOrder) {
    API_NotifyEventID previous = 0;
    for (const auto& [code, name] : API_NotifyEventNames) {
        EXPECT_EQ(std::popcount(code), 1) << name;
        EXPECT_GT(code, previous) << name;
        EXPECT_EQ(std::string(name).rfind("APINotify_", 0), 0u) << name;
        previous = code;
    }
}

TEST(NotifyEventNames, DeclaredCodesHaveTheirOwnNames) {
    const auto nameOf = [](API_NotifyEventID code) -> std::string {
        for (const auto& entry : API_NotifyEventNames) {
            if (entry.code == code) {
                return entry.name;
            }
        }
        return "";
    };
    EXPECT_EQ(nameOf(APINotify_Open), "APINotify_Open");
    EXPECT_EQ(nameOf(APINotify_Close), "APINotify_Close");
    EXPECT_EQ(nameOf(APINotify_Quit), "APINotify_Quit");
    EXPECT_EQ(nameOf(APINotify_ChangeWindow), "APINotify_ChangeWindow");
}

} // namespace
