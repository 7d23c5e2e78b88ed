#pragma once
// Files opened the way the simulated host guards what users hand it: without waiting on a FIFO or device
// that has no other end, the kind of file judged on the open file, not on its name.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <system_error>

namespace sim::os {

enum class FileKind { Regular, Directory, Fifo, Device, Socket, Other };

struct FileStatus {
    FileKind kind = FileKind::Other;
    std::uintmax_t size = 0; // of a regular file
};

// What `file` names, links followed; the system's reason when it cannot be looked at.
std::error_code statusOf(const std::filesystem::path& file, FileStatus& status);

// An open file, closed when the object goes, never inherited by the programs the process starts.
class OpenFile {
public:
    // For reading (POSIX: O_NONBLOCK, so a FIFO without a writer does not block the open).
    static OpenFile forReading(const std::filesystem::path& file, std::error_code& error);
    // For writing, created when missing (POSIX: mode 0666 less the umask), emptied when `truncate` (POSIX:
    // O_NONBLOCK, so a FIFO without a reader fails with ENXIO instead of waiting).
    static OpenFile forWriting(const std::filesystem::path& file, bool truncate, std::error_code& error);

    OpenFile(OpenFile&& other) noexcept;
    OpenFile& operator=(OpenFile&& other) noexcept;
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile();

    bool isOpen() const { return handle_ != kClosed; }
    std::error_code status(FileStatus& status) const;
    // Reads at most `size` bytes: the number read, 0 at the end of the file or on an error (then set).
    std::size_t read(char* buffer, std::size_t size, std::error_code& error);
    // Writes at most `size` bytes: the number written; 0 on an error (then set; a full disk that takes
    // nothing is one).
    std::size_t write(const char* data, std::size_t size, std::error_code& error);

private:
    static constexpr std::intptr_t kClosed = -1; // neither a file descriptor nor a Windows handle
    explicit OpenFile(std::intptr_t handle) : handle_(handle) {}
    void close() noexcept;

    std::intptr_t handle_ = kClosed; // POSIX: the file descriptor; Windows: the HANDLE
};

} // namespace sim::os
