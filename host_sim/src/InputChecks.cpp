// Guards for files and JSON the simulated host gets from users (see InputChecks.hpp).

#include "InputChecks.hpp"
#include "scene_json_reader.hpp"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <istream>
#include <stdexcept>
#include <utility>

namespace sim {

namespace {

// 0 means that no override is set and the limit is worked out from the machine's memory.
std::atomic<std::uint64_t> memoryLimitOverride{0};

} // namespace

// Passing 0 brings back the computed limit, so 0 cannot be used to mean "no memory at all".
void setSceneMemoryLimit(std::uint64_t bytes) {
    memoryLimitOverride.store(bytes);
}

// Without an override the limit is a quarter of physical memory: 4194304 pages of 4096 bytes are
// 16 GiB and give 4 GiB.
std::uint64_t detail::sceneMemoryLimit() {
    if (const std::uint64_t set = memoryLimitOverride.load(); set != 0) {
        return set;
    }
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    // sysconf answers -1 for a value it cannot tell. The limit is then a fixed 1 GiB.
    if (pages <= 0 || pageSize <= 0) {
        return std::uint64_t{1} << 30;
    }
    // Both factors are widened before multiplying, since the product may not fit a 32-bit long.
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize) / 4;
}

} // namespace sim

namespace sim::detail {

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Messages quote at most this much of a library's own error text (a parse error repeats the token it
// stopped at, which may be megabytes long).
constexpr std::size_t kMaxQuotedError = 300;
// A threshold for adding more members, not a hard cap: jsonExcerpt tests it before each member, so
// the result can be longer.
constexpr std::size_t kMaxExcerpt = 60;

// Owns one descriptor and closes it when destroyed, also when an exception passes through. A move
// leaves -1 behind, so the descriptor is closed once; openForWriting needs the move to return one
// by value.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd(fd) {}
    ~FileDescriptor() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    FileDescriptor(FileDescriptor&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor& operator=(FileDescriptor&&) = delete;
    int get() const { return fd; }

private:
    int fd;
};

std::string kindOfFile(mode_t mode) {
    if (S_ISDIR(mode)) {
        return "a directory";
    }
    if (S_ISFIFO(mode)) {
        return "a FIFO";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "a device";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    // refuseKind compares against this exact text to choose its wording, so change both together.
    return "not a regular file";
}

// A FIFO gives "...: is a FIFO, not a regular file"; a mode of no known kind gives just "...: not
// a regular file".
[[noreturn]] void refuseKind(const fs::path& file, std::string_view what, mode_t mode) {
    const std::string kind = kindOfFile(mode);
    throw std::runtime_error(std::string(what) + " " + file.string() + ": " +
                             (kind == "not a regular file" ? kind : "is " + kind + ", not a regular file"));
}

[[noreturn]] void refuseSize(const fs::path& file, std::string_view what, std::uintmax_t size,
                             std::uintmax_t limit) {
    throw std::runtime_error(std::string(what) + " " + file.string() + ": " + std::to_string(size) +
                             " bytes, more than the limit of " + std::to_string(limit));
}

// The limit counts bytes before the dots, so a limit of 300 yields up to 303. The cut may fall
// inside a UTF-8 sequence.
std::string cut(std::string text, std::size_t limit) {
    if (text.size() > limit) {
        text.resize(limit);
        text += "...";
    }
    return text;
}

// Writes the text as a JSON string, so quotes and control characters come out escaped. Text over
// 40 bytes loses its tail: the closing quote of the dump is taken off and replaced by three dots
// and a new quote. 41 letters "a" become 40 of them followed by the dots, all within quotes.
std::string quoted(const std::string& text) {
    // A cut may split a UTF-8 sequence: replace rather than throw.
    const bool long_ = text.size() > 40;
    const Json value = long_ ? Json(text.substr(0, 40)) : Json(text);
    const std::string out = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    return long_ ? out.substr(0, out.size() - 1) + "...\"" : out;
}

// Nested containers shrink to a fixed token instead of being descended into, so an excerpt costs
// little even for a huge value.
std::string scalarExcerpt(const Json& value) {
    if (value.is_string()) {
        return quoted(value.get_ref<const std::string&>());
    }
    if (value.is_array()) {
        return value.empty() ? "[]" : "[...]";
    }
    if (value.is_object()) {
        return value.empty() ? "{}" : "{...}";
    }
    return value.dump(); // a number, true, false or null
}

// Thrown from the parser callback and caught in parseJsonDocument. It is not a Json::exception, so
// the depth limit gets its own message.
struct TooDeep {};

} // namespace

// Checks by name without opening the file. stat follows symbolic links, so a link to a regular
// file passes.
void requireRegularFile(const fs::path& file, std::string_view what) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) {
        throw std::runtime_error(std::string(what) + " " + file.string() + ": " + std::strerror(errno));
    }
    if (!S_ISREG(info.st_mode)) {
        refuseKind(file, what, info.st_mode);
    }
}

std::string readRegularFile(const fs::path& file, std::uintmax_t maxBytes, std::string_view what) {
    // Non-blocking, so that opening a FIFO does not wait for a writer; the type is checked on the open
    // file, not on the name.
    const FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        throw std::runtime_error("cannot open " + std::string(what) + " " + file.string() + ": " +
                                 std::strerror(errno));
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        throw std::runtime_error("cannot open " + std::string(what) + " " + file.string() + ": " +
                                 std::strerror(errno));
    }
    if (!S_ISREG(info.st_mode)) {
        refuseKind(file, what, info.st_mode);
    }
    const auto size = static_cast<std::uintmax_t>(info.st_size);
    // Tested before the buffer is allocated, so an oversized file costs no memory. A file of
    // exactly maxBytes is accepted.
    if (size > maxBytes) {
        refuseSize(file, what, size, maxBytes);
    }
    std::string bytes(static_cast<std::size_t>(size), '\0');
    std::size_t done = 0;
    // read may deliver less than asked for, so it is repeated until the size seen by fstat is
    // reached. Bytes appended to the file after that are not read.
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            throw std::runtime_error("cannot read " + std::string(what) + " " + file.string() + ": " +
                                     std::strerror(errno));
        }
        if (n == 0) {
            break; // the file shrank meanwhile
        }
        done += static_cast<std::size_t>(n);
    }
    // Drops the zero bytes left at the end if the file turned out shorter than its reported size.
    bytes.resize(done);
    return bytes;
}

namespace {

// Opens for writing without blocking on a FIFO that has no reader (ENXIO) and refuses whatever is not a
// regular file once open.
FileDescriptor openForWriting(const fs::path& file, std::string_view what, int extraFlags) {
    FileDescriptor fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | extraFlags, 0666));
    if (fd.get() < 0) {
        // Saved at once, because the stat below may overwrite errno. If the name turns out to be
        // something other than a regular file, that is reported instead of the open error.
        const int error = errno;
        struct stat info {};
        if (::stat(file.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
            refuseKind(file, what, info.st_mode);
        }
        throw std::runtime_error("cannot write " + std::string(what) + " " + file.string() + ": " +
                                 std::strerror(error));
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        refuseKind(file, what, info.st_mode);
    }
    return fd;
}

} // namespace

// Tries the open that a later write needs, without O_TRUNC, so existing contents stay. A file that
// did not exist is created and left empty. The returned descriptor closes at the end of the
// statement.
void requireWritableFile(const fs::path& file, std::string_view what) {
    struct stat info {};
    if (::stat(file.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        refuseKind(file, what, info.st_mode); // before opening: a device would take the open
    }
    openForWriting(file, what, 0);
}

void writeRegularFile(const fs::path& file, std::string_view text, std::string_view what) {
    struct stat info {};
    if (::stat(file.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        refuseKind(file, what, info.st_mode);
    }
    // The old contents are gone from here on; a write that fails later leaves the file with only
    // the part written so far.
    FileDescriptor fd = openForWriting(file, what, O_TRUNC);
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd.get(), text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A result of 0 sets no errno, so it is reported as a full disk rather than with a stale
        // error.
        if (n <= 0) {
            throw std::runtime_error("cannot write " + std::string(what) + " " + file.string() + ": " +
                                     std::strerror(n < 0 ? errno : ENOSPC));
        }
        done += static_cast<std::size_t>(n);
    }
}

std::string readStreamCapped(std::istream& in, std::uintmax_t maxBytes, std::string_view what) {
    std::string text;
    char buffer[64 * 1024];
    // The last, shorter block makes read() fail but still has a count, so the second test keeps
    // it. A stream of 100 KiB gives 65536 bytes, then 36864 with the stream failed, then 0, which
    // ends the loop.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
        // Checked after each block, so text exceeds the limit by at most one buffer before the
        // throw.
        if (text.size() > maxBytes) {
            throw std::runtime_error(std::string(what) + ": more than the limit of " +
                                     std::to_string(maxBytes) + " bytes");
        }
    }
    return text;
}

Json parseJsonDocument(std::string_view text, const std::string& fileName, bool comments) {
    return parseJsonDocument(text, fileName, comments, nullptr);
}

Json parseJsonDocument(std::string_view text, const std::string& fileName, bool comments,
                       const Json::parser_callback_t& watch) {
    // nlohmann's parser keeps its own stack, but dumping, copying and comparing values recurse: a
    // document nested thousands deep must not get that far.
    const Json::parser_callback_t limitDepth = [&watch](int depth, Json::parse_event_t event, Json& parsed) {
        // Checked before watch is called, so watch never sees a level beyond the limit. A depth
        // equal to kMaxJsonDepth still passes.
        if (depth > kMaxJsonDepth) {
            throw TooDeep{};
        }
        // An empty watch, as passed by the shorter overload, keeps every value; otherwise its
        // answer decides whether the parser keeps or discards the value.
        return watch ? watch(depth, event, parsed) : true;
    };
    try {
        return Json::parse(text.begin(), text.end(), limitDepth, true, comments);
    } catch (const TooDeep&) {
        throw std::runtime_error(fileName + ": not valid JSON: nested deeper than " +
                                 std::to_string(kMaxJsonDepth) + " levels");
    } catch (const Json::exception& e) {
        // Parse errors, and numbers out of range (1e309) that nlohmann reports as out_of_range.
        throw std::runtime_error(fileName + ": not valid JSON: " + cut(e.what(), kMaxQuotedError));
    }
}

// Shows one level only: members that are containers appear as "[...]" or "{...}". The array
// [1,[2],3] becomes "[1, [...], 3]".
std::string jsonExcerpt(const Json& value) {
    if (!value.is_structured()) {
        return scalarExcerpt(value);
    }
    const bool array = value.is_array();
    std::string out = array ? "[" : "{";
    std::size_t shown = 0;
    for (auto it = value.begin(); it != value.end(); ++it) {
        // The number given is the total, not what is left out. For 100 values of 1000 the text has
        // 59 characters after ten of them and 65 after eleven, so eleven are shown, followed by
        // "... (100 values)".
        if (out.size() > kMaxExcerpt) {
            out += ", ... (" + std::to_string(value.size()) + (array ? " values)" : " members)");
            break;
        }
        out += shown++ == 0 ? "" : ", ";
        if (!array) {
            out += quoted(it.key()) + ": ";
        }
        out += scalarExcerpt(*it);
    }
    return out + (array ? "]" : "}");
}

} // namespace sim::detail
