// Environment variables on POSIX and on Windows: UTF-8 in and out, seen by the programs started after.

#include "simos_test_support.hpp"

#include "sim/os/ChildProcess.hpp"
#include "sim/os/Environment.hpp"
#include "sim/os/TempFolder.hpp"
#include "sim/os/Utf8Path.hpp"

#include <gtest/gtest.h>

namespace {

using namespace simos_test;

// A variable of the test's own, removed after it.
class EnvironmentTest : public ::testing::Test {
protected:
    // Runs after a failed assertion too, so no value reaches the next test through the environment
    // they share.
    void TearDown() override { sim::os::unsetEnvironmentVariable(kName); }

    // What a child program started now reads for the variable.
    static std::string seenByAChild() {
        const std::optional<sim::os::TempFolder> folder = sim::os::TempFolder::create("simos-environment-");
        if (!folder) {
            // ASSERT macros cannot be used in a function that returns a value, so failures come
            // back as a text that no test expects.
            return "(no temporary folder)";
        }
        const fs::path output = folder->path() / "output.txt";
        sim::os::ChildProcess process({sim::os::utf8Of(childProgram()), "env", kName}, output);
        if (process.waitFor(kPatience) != 0) {
            return "(the child failed)";
        }
        // The text is read before `folder` is destroyed on return.
        return readFile(output);
    }

    static constexpr const char* kName = "VEXA_SIMOS_TEST_VARIABLE";
};

TEST_F(EnvironmentTest, ValuesAreReadBackAsTheyWereSet) {
    // The third value holds an equals sign and both common list separators: only the first equals
    // sign of a NAME=value entry ends the name. The last one shows that blanks are not trimmed.
    for (const std::string value : {"plain", "J\u00fcrgen \u5f20 \u2713", "a=b;c:d", "  blanks around  "}) {
        ASSERT_TRUE(sim::os::setEnvironmentVariable(kName, value)) << value;
        EXPECT_EQ(sim::os::environmentVariable(kName), value);
    }
}

TEST_F(EnvironmentTest, ProgramsStartedAfterwardsInheritTheValue) {
    const std::string value = "J\u00fcrgen \u5f20 \u2713";
    ASSERT_TRUE(sim::os::setEnvironmentVariable(kName, value));
    EXPECT_EQ(seenByAChild(), value + "\n");
}

TEST_F(EnvironmentTest, ARemovedVariableIsGoneHereAndForChildren) {
    ASSERT_TRUE(sim::os::setEnvironmentVariable(kName, "set"));
    EXPECT_TRUE(sim::os::unsetEnvironmentVariable(kName));
    // Gone means no value at all, not an empty string.
    EXPECT_EQ(sim::os::environmentVariable(kName), std::nullopt);
    EXPECT_EQ(seenByAChild(), "(unset)\n");
    EXPECT_TRUE(sim::os::unsetEnvironmentVariable(kName)) << "removing what is not there succeeds";
}

TEST_F(EnvironmentTest, NamesThatCannotBeVariablesAreRefused) {
    for (const char* name : {"A=B", ""}) {
        EXPECT_FALSE(sim::os::setEnvironmentVariable(name, "value")) << name;
    }
    // Had "A=B" been taken as a name, the entry would read "A=B=value", which is a variable A
    // holding "B=value".
    EXPECT_NE(sim::os::environmentVariable("A"), "B=value");
}

} // namespace
