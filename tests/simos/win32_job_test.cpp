// Windows only: a child never outlives the host that started it, even when the host dies without ending
// it: the job it runs in ends with the host's last handle to it.

#include "simos_test_support.hpp"

#include "sim/os/TempFolder.hpp"

#include <gtest/gtest.h>

namespace {

using namespace simos_test;

TEST(Win32JobTest, AChildEndsWhenTheHostThatStartedItDies) {
    const std::optional<sim::os::TempFolder> folder = sim::os::TempFolder::create("simos-job-");
    ASSERT_TRUE(folder);
    const fs::path pidFile = folder->path() / "sleeper.pid";
    // The host is started outside any job of the test's: only its own job can end the sleeper.
    std::wstring commandLine = L"\"" + childProgram().wstring() + L"\" host-dies \"" + pidFile.wstring() +
                               L"\" \"" + (folder->path() / "sleeper.txt").wstring() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION host{};
    ASSERT_NE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &startup, &host),
              0);
    CloseHandle(host.hThread);
    const std::optional<long> sleeper = waitForProcessId(pidFile);
    WaitForSingleObject(host.hProcess, INFINITE);
    DWORD hostStatus = 1;
    GetExitCodeProcess(host.hProcess, &hostStatus);
    CloseHandle(host.hProcess);
    ASSERT_TRUE(sleeper) << "the host started no sleeper";
    EXPECT_EQ(hostStatus, 0u);

    const bool ended = hasEnded(*sleeper);
    EXPECT_TRUE(ended) << "the sleeper outlived its host";
    if (!ended) {
        if (const HANDLE left = OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(*sleeper))) {
            TerminateProcess(left, 1);
            CloseHandle(left);
        }
    }
}

} // namespace
