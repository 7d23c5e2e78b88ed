// Child programs on Windows: CreateProcessW into a job object that ends every process in it when it is
// closed, whether the host closes it or dies.

#include "support_win32.hpp"

#include "sim/os/ChildProcess.hpp"

#include <stdexcept>
#include <system_error>

namespace sim::os {

namespace {

// One argument as the run-time library's parser (CommandLineToArgvW) reads it back: quoted when it is
// empty or holds blanks or quotes; backslashes doubled only where a quote follows them.
void appendQuoted(std::wstring& commandLine, const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        commandLine += argument;
        return;
    }
    commandLine += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            commandLine.append(backslashes * 2 + 1, L'\\');
        } else {
            commandLine.append(backslashes, L'\\');
        }
        backslashes = 0;
        commandLine += c;
    }
    commandLine.append(backslashes * 2, L'\\');
    commandLine += L'"';
}

std::wstring commandLineOf(const std::vector<std::string>& argv) {
    std::wstring commandLine;
    for (const std::string& argument : argv) {
        if (!commandLine.empty()) {
            commandLine += L' ';
        }
        appendQuoted(commandLine, win32::widen(argument));
    }
    return commandLine;
}

[[noreturn]] void cannotStart(const std::string& program, std::error_code error) {
    throw std::system_error(error, "cannot start " + program);
}

// The attribute list that lets the child inherit the given handles and no others the host holds.
class InheritedHandles {
public:
    InheritedHandles(HANDLE first, HANDLE second) : handles_{first, second} {
        SIZE_T size = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        buffer_.resize(size);
        list_ = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(buffer_.data());
        if (InitializeProcThreadAttributeList(list_, 1, 0, &size) == 0) {
            list_ = nullptr;
            return;
        }
        if (UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_, sizeof handles_,
                                      nullptr, nullptr) == 0) {
            DeleteProcThreadAttributeList(list_);
            list_ = nullptr;
        }
    }
    ~InheritedHandles() {
        if (list_ != nullptr) {
            DeleteProcThreadAttributeList(list_);
        }
    }
    InheritedHandles(const InheritedHandles&) = delete;
    InheritedHandles& operator=(const InheritedHandles&) = delete;

    LPPROC_THREAD_ATTRIBUTE_LIST get() const { return list_; }

private:
    HANDLE handles_[2];
    std::string buffer_;
    LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

} // namespace

struct ChildProcess::State {
    win32::UniqueHandle job;
    win32::UniqueHandle process;
    bool reaped = false;

    // Every process of the job, the child among them; then the child is waited for.
    void endAll() {
        TerminateJobObject(job.get(), 1);
        WaitForSingleObject(process.get(), INFINITE);
        reaped = true;
    }
};

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::filesystem::path& output)
    : state_(std::make_unique<State>()) {
    if (argv.empty()) {
        throw std::invalid_argument("no program to start");
    }
    const std::string& program = argv.front();
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const win32::UniqueHandle input(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                &inheritable, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    const win32::UniqueHandle outputFile(
        CreateFileW(output.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    &inheritable, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!input.valid() || !outputFile.valid()) {
        cannotStart(program, win32::lastError());
    }

    // Closing the job's last handle ends its processes: the host's own exit closes it too.
    state_->job.reset(CreateJobObjectW(nullptr, nullptr));
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!state_->job.valid() || SetInformationJobObject(state_->job.get(), JobObjectExtendedLimitInformation,
                                                        &limits, sizeof limits) == 0) {
        cannotStart(program, win32::lastError());
    }

    const InheritedHandles inherited(input.get(), outputFile.get());
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = input.get();
    startup.StartupInfo.hStdOutput = outputFile.get();
    startup.StartupInfo.hStdError = outputFile.get();
    startup.lpAttributeList = inherited.get();
    DWORD flags = CREATE_SUSPENDED;
    if (inherited.get() != nullptr) {
        flags |= EXTENDED_STARTUPINFO_PRESENT;
    }
    std::wstring commandLine = commandLineOf(argv);
    const std::wstring application = win32::widen(program);
    PROCESS_INFORMATION created{};
    // Suspended until it is in the job, so nothing it starts escapes the job.
    if (CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, TRUE, flags, nullptr,
                       nullptr, &startup.StartupInfo, &created) == 0) {
        cannotStart(program, win32::lastError());
    }
    state_->process.reset(created.hProcess);
    const win32::UniqueHandle thread(created.hThread);
    if (AssignProcessToJobObject(state_->job.get(), created.hProcess) == 0) {
        const std::error_code error = win32::lastError();
        TerminateProcess(created.hProcess, 1);
        WaitForSingleObject(created.hProcess, INFINITE);
        state_->reaped = true;
        cannotStart(program, error);
    }
    ResumeThread(thread.get());
}

ChildProcess::~ChildProcess() {
    if (state_->process.valid() && !state_->reaped) {
        state_->endAll();
    }
}

std::optional<int> ChildProcess::waitFor(std::chrono::milliseconds limit) {
    if (state_->reaped) {
        return std::nullopt;
    }
    // INFINITE is one more than the longest finite wait.
    const auto count = limit.count() < 0 ? 0 : limit.count();
    const DWORD wait = count >= static_cast<long long>(INFINITE) ? INFINITE - 1 : static_cast<DWORD>(count);
    const bool ended = WaitForSingleObject(state_->process.get(), wait) == WAIT_OBJECT_0;
    DWORD code = 0;
    const bool haveCode = ended && GetExitCodeProcess(state_->process.get(), &code) != 0;
    state_->endAll(); // what the child left running; a child still running itself
    // An exit code with the error severity of a status is an exception that ended the process, as a signal
    // on POSIX.
    if (!haveCode || (code & 0xF0000000u) == 0xC0000000u) {
        return std::nullopt;
    }
    return static_cast<int>(code);
}

} // namespace sim::os
