// Guards for files and JSON the simulated host gets from users (see InputChecks.hpp).

#include "InputChecks.hpp"
#include "scene_json_reader.hpp"

#include "sim/os/Files.hpp"
#include "sim/os/Process.hpp"
#include "sim/os/Utf8Path.hpp"

#include <nlohmann/json.hpp>

#include <atomic>
#include <istream>
#include <stdexcept>
#include <system_error>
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

std::uint64_t detail::sceneMemoryLimit() {
    if (const std::uint64_t set = memoryLimitOverride.load(); set != 0) {
        return set;
    }
    const std::uint64_t memory = os::physicalMemoryBytes();
    return memory == 0 ? std::uint64_t{1} << 30 : memory / 4;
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

std::string kindOfFile(os::FileKind kind) {
    switch (kind) {
    case os::FileKind::Directory:
        return "a directory";
    case os::FileKind::Fifo:
        return "a FIFO";
    case os::FileKind::Device:
        return "a device";
    case os::FileKind::Socket:
        return "a socket";
    case os::FileKind::Regular:
    case os::FileKind::Other:
        break;
    }
    return "not a regular file";
}

[[noreturn]] void refuseKind(const fs::path& file, std::string_view what, os::FileKind kind) {
    const std::string text = kindOfFile(kind);
    throw std::runtime_error(std::string(what) + " " + os::utf8Of(file) + ": " +
                             (text == "not a regular file" ? text : "is " + text + ", not a regular file"));
}

// Refuses what `file` names when something is there and it is not a regular file.
void refuseIfNotRegular(const fs::path& file, std::string_view what) {
    os::FileStatus status;
    if (!os::statusOf(file, status) && status.kind != os::FileKind::Regular) {
        refuseKind(file, what, status.kind);
    }
}

[[noreturn]] void refuseSize(const fs::path& file, std::string_view what, std::uintmax_t size,
                             std::uintmax_t limit) {
    throw std::runtime_error(std::string(what) + " " + os::utf8Of(file) + ": " + std::to_string(size) +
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

void requireRegularFile(const fs::path& file, std::string_view what) {
    os::FileStatus status;
    if (const std::error_code error = os::statusOf(file, status)) {
        throw std::runtime_error(std::string(what) + " " + os::utf8Of(file) + ": " + error.message());
    }
    if (status.kind != os::FileKind::Regular) {
        refuseKind(file, what, status.kind);
    }
}

std::string readRegularFile(const fs::path& file, std::uintmax_t maxBytes, std::string_view what) {
    // Opened without blocking on a FIFO that has no writer; the type is checked on the open file, not on
    // the name.
    std::error_code error;
    os::OpenFile opened = os::OpenFile::forReading(file, error);
    os::FileStatus status;
    if (error || (error = opened.status(status))) {
        throw std::runtime_error("cannot open " + std::string(what) + " " + os::utf8Of(file) + ": " +
                                 error.message());
    }
    if (status.kind != os::FileKind::Regular) {
        refuseKind(file, what, status.kind);
    }
    if (status.size > maxBytes) {
        refuseSize(file, what, status.size, maxBytes);
    }
    std::string bytes(static_cast<std::size_t>(status.size), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::size_t n = opened.read(bytes.data() + done, bytes.size() - done, error);
        if (error) {
            throw std::runtime_error("cannot read " + std::string(what) + " " + os::utf8Of(file) + ": " +
                                     error.message());
        }
        if (n == 0) {
            break; // the file shrank meanwhile
        }
        done += n;
    }
    bytes.resize(done);
    return bytes;
}

namespace {

// Opens for writing without blocking on a FIFO that has no reader and refuses whatever is not a regular
// file once open.
os::OpenFile openForWriting(const fs::path& file, std::string_view what, bool truncate) {
    std::error_code error;
    os::OpenFile opened = os::OpenFile::forWriting(file, truncate, error);
    if (error) {
        refuseIfNotRegular(file, what);
        throw std::runtime_error("cannot write " + std::string(what) + " " + os::utf8Of(file) + ": " +
                                 error.message());
    }
    os::FileStatus status;
    if (opened.status(status) || status.kind != os::FileKind::Regular) {
        refuseKind(file, what, status.kind);
    }
    return opened;
}

} // namespace

void requireWritableFile(const fs::path& file, std::string_view what) {
    refuseIfNotRegular(file, what); // before opening: a device would take the open
    openForWriting(file, what, false);
}

void writeRegularFile(const fs::path& file, std::string_view text, std::string_view what) {
    refuseIfNotRegular(file, what);
    os::OpenFile opened = openForWriting(file, what, true);
    std::size_t done = 0;
    while (done < text.size()) {
        std::error_code error;
        const std::size_t n = opened.write(text.data() + done, text.size() - done, error);
        if (error) {
            throw std::runtime_error("cannot write " + std::string(what) + " " + os::utf8Of(file) + ": " +
                                     error.message());
        }
        done += n;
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
