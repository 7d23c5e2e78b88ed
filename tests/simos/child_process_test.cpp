// Child programs on POSIX and on Windows: exit status, output, arguments word for word, and nothing the
// child started outliving the wait or the object.

#include "simos_test_support.hpp"

#include "sim/os/ChildProcess.hpp"
#include "sim/os/TempFolder.hpp"
#include "sim/os/Utf8Path.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <system_error>

namespace {

using namespace simos_test;

// Starts a small child program whose first word picks what it does, and checks what comes back:
// the status from waitFor, the text in the output file, and whether the processes named in pid
// files have ended. Each test has a temporary folder of its own for these files. Where a process
// has to be running before it is ended, the test first waits for its pid file.
class ChildProcessTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder) << "no temporary folder"; }

    // The child program with `words`; its files in a folder whose name the system's code page cannot hold.
    static std::vector<std::string> child(std::initializer_list<std::string> words) {
        // The program's own path comes first, as in any argv, so `words` start at index 1.
        std::vector<std::string> argv{sim::os::utf8Of(childProgram())};
        argv.insert(argv.end(), words);
        return argv;
    }
    fs::path file(const char* name) const { return folder->path() / name; }
    std::string fileArgument(const char* name) const { return sim::os::utf8Of(file(name)); }

    std::optional<sim::os::TempFolder> folder =
        sim::os::TempFolder::create("simos-child-J\u00fcrgen \u5f20-");
};

TEST_F(ChildProcessTest, WaitingGivesTheExitStatus) {
    // 255 is the largest status a POSIX parent gets from exit, which passes on only the low 8
    // bits.
    for (const int status : {0, 3, 42, 255}) {
        sim::os::ChildProcess process(child({"exit", std::to_string(status)}), file("output.txt"));
        EXPECT_EQ(process.waitFor(kPatience), status);
        EXPECT_EQ(process.waitFor(kPatience), std::nullopt) << "a reaped child has no second status";
    }
}

TEST_F(ChildProcessTest, ArgumentsArriveWordForWordAndBothOutputsGoToTheFile) {
    // The words a command line has to quote: blanks, quotes, backslashes before quotes and at the end.
    const std::vector<std::string> words{"plain",
                                         "two words",
                                         "",
                                         "quote \" inside",
                                         "trailing backslash\\",
                                         "C:\\Program Files\\",
                                         "back\\\\slashes \\\" and a quote",
                                         "tab\there",
                                         "J\u00fcrgen \u5f20"};
    std::vector<std::string> argv = child({"echo"});
    argv.insert(argv.end(), words.begin(), words.end());
    sim::os::ChildProcess process(argv, file("output.txt"));
    ASSERT_EQ(process.waitFor(kPatience), 0);
    std::string expected;
    for (const std::string& word : words) {
        // Each word gets a line of its own, so the empty word shows as a bare line end and a
        // dropped or split argument changes the text.
        expected += word + "\n";
    }
    EXPECT_EQ(readFile(file("output.txt")), expected + "to stderr\n");
}

TEST_F(ChildProcessTest, AnExistingOutputFileIsReplaced) {
    // The unnamed stream closes at the end of this statement, so the old text is on disk before
    // the child starts. Being longer than the new text, it would leave a tail if the file were
    // only written over.
    std::ofstream(file("output.txt")) << "an older and much longer content than the child writes\n";
    sim::os::ChildProcess process(child({"echo", "new"}), file("output.txt"));
    ASSERT_EQ(process.waitFor(kPatience), 0);
    EXPECT_EQ(readFile(file("output.txt")), "new\nto stderr\n");
}

TEST_F(ChildProcessTest, AProgramThatCannotBeStartedThrowsNamingIt) {
    const std::string missing = sim::os::utf8Of(file("missing")) + sim::os::kExecutableSuffix;
    try {
        sim::os::ChildProcess process({missing}, file("output.txt"));
        FAIL() << "started " << missing;
    } catch (const std::system_error& e) {
        // Searching backwards from position 0 can match only at the start, so this tests a prefix.
        // The system's reason after it differs between platforms and is left open.
        EXPECT_EQ(std::string(e.what()).rfind("cannot start " + missing + ": ", 0), 0u) << e.what();
    }
}

TEST_F(ChildProcessTest, AChildStillRunningAtTheLimitIsEndedAndGivesNoStatus) {
    sim::os::ChildProcess process(child({"sleep", fileArgument("sleeper.pid")}), file("output.txt"));
    // Once the id is in the file the child is known to be running, so the short limit below ends a
    // live process and not one still starting.
    const std::optional<long> sleeper = waitForProcessId(file("sleeper.pid"));
    ASSERT_TRUE(sleeper);
    EXPECT_EQ(process.waitFor(std::chrono::milliseconds(10)), std::nullopt);
    EXPECT_TRUE(hasEnded(*sleeper));
}

TEST_F(ChildProcessTest, WhatTheChildLeftRunningEndsWithTheWait) {
    sim::os::ChildProcess process(child({"leave-sleeper", fileArgument("left.pid")}), file("output.txt"));
    EXPECT_EQ(process.waitFor(kPatience), 0) << readFile(file("output.txt"));
    // Read after the wait: the pid file stays in the folder although the process that it names
    // should be gone.
    const std::optional<long> left = waitForProcessId(file("left.pid"));
    ASSERT_TRUE(left);
    EXPECT_TRUE(hasEnded(*left));
}

TEST_F(ChildProcessTest, TheObjectEndsARunningChildWhenItGoes) {
    // Declared outside the block because the id is needed after the process object is destroyed.
    std::optional<long> sleeper;
    {
        sim::os::ChildProcess process(child({"sleep", fileArgument("sleeper.pid")}), file("output.txt"));
        sleeper = waitForProcessId(file("sleeper.pid"));
        ASSERT_TRUE(sleeper);
    }
    EXPECT_TRUE(hasEnded(*sleeper));
}

} // namespace
