#include "Journal.hpp"

#include "JsonText.hpp"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

namespace standin {

std::int32_t callingThreadNumber() {
    static std::atomic<std::int32_t> nextNumber{1};
    thread_local const std::int32_t number = nextNumber.fetch_add(1);
    return number;
}

namespace {

// Texts from the add-on may carry invalid UTF-8 after conversion; replace rather than throw.
std::string serialise(const nlohmann::json& record) {
    return record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

constexpr std::size_t kRecordPiece = std::size_t{1} << 20;

std::string arrayOf(const std::vector<std::string>& items) {
    std::size_t size = 2;
    for (const auto& item : items) {
        size += item.size() + 1;
    }
    std::string text;
    text.reserve(size);
    text += '[';
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i != 0) {
            text += ',';
        }
        text += items[i];
    }
    text += ']';
    return text;
}

} // namespace

void Journal::append(nlohmann::json& record, const std::filesystem::path& journalFile, bool keep) {
    if (!keep) {
        countOnThisThread(); // its number would go nowhere
        return;
    }
    record["thread"] = callingThreadNumber();
    std::lock_guard lock(journalMutex_);
    countOnThisThread(); // under the lock: each record's number is above the last
    record["seq"] = countedCalls() - countedAtClear_;
    storeLocked(record, journalFile);
}

// The text of one record, written into a buffer that keeps its size from record to record: appending
// each short piece to a string cost more than the rest of the call.
class RecordLine {
public:
    RecordLine() = default;
    RecordLine(const RecordLine&) = delete; // the JSON writer keeps a reference to the buffer
    RecordLine& operator=(const RecordLine&) = delete;

    void start() { used_ = 0; }
    // Writes the value as the JSON library does, at `end` (within the room last made); the new end.
    char* json(const char* end, const nlohmann::json& value) {
        line_.resize(static_cast<std::size_t>(end - line_.data()));
        json_.dump(value, false, false, 0);
        used_ = line_.size();
        return line_.data() + used_;
    }
    std::string_view text() const { return {line_.data(), used_}; }
    // Room for `bytes` more at the end, written through the pointer; `finish` takes the written end.
    char* room(std::size_t bytes) {
        if (line_.size() < used_ + bytes) {
            line_.resize(std::max(used_ + bytes, 2 * line_.size()));
        }
        return line_.data() + used_;
    }
    void finish(const char* end) { used_ = static_cast<std::size_t>(end - line_.data()); }

private:
    std::string line_;
    std::size_t used_ = 0;
    nlohmann::detail::serializer<nlohmann::json> json_{nlohmann::detail::output_adapter<char>(line_), ' ',
                                                       nlohmann::json::error_handler_t::replace};
};

CallRecord::Field* CallRecord::slot(std::string_view name) {
    if (!kept_) {
        return nullptr;
    }
    for (std::size_t i = 0; i < count_; ++i) {
        if (fields_[i].name == name) {
            return &fields_[i];
        }
    }
    if (count_ == kMostFields) {
        throw std::length_error("a journal record has more fields than it can hold");
    }
    Field& field = fields_[count_++];
    field.name = name;
    return &field;
}

void CallRecord::set(std::string_view name, bool value) {
    if (Field* field = slot(name)) {
        field->kind = Kind::Flag;
        field->number = value ? 1 : 0;
    }
}

void CallRecord::setText(std::string_view name, std::string_view text) {
    if (Field* field = slot(name)) {
        field->kind = Kind::Text;
        field->text.assign(text);
    }
}

void CallRecord::set(std::string_view name, std::string&& text) {
    if (Field* field = slot(name)) {
        field->kind = Kind::Text;
        field->text = std::move(text);
    }
}

void CallRecord::set(std::string_view name, std::nullptr_t) {
    if (Field* field = slot(name)) {
        field->kind = Kind::Null;
    }
}

void CallRecord::set(std::string_view name, nlohmann::json value) {
    if (value.is_string()) { // a text argument, most often: written as texts are
        set(name, std::move(value.get_ref<std::string&>()));
    } else if (value.is_null()) {
        set(name, nullptr);
    } else if (Field* field = slot(name)) {
        field->kind = Kind::Json;
        field->number = json_.size();
        json_.push_back(std::move(value));
    }
}

namespace {

// Names are short literals that mostly differ in their first letter.
bool nameBefore(std::string_view a, std::string_view b) {
    if (!a.empty() && !b.empty() && a.front() != b.front()) {
        return a.front() < b.front();
    }
    return a < b;
}

} // namespace

namespace {

// One line per thread: a JSON writer makes its output adapter on the heap, and a pass journals tens of
// thousands of records. Reached through a call of its own: code that names a thread-local object of a
// shared library asks the loader for its address again after every call it makes.
[[gnu::noinline]] RecordLine& lineOfThisThread() {
    thread_local RecordLine line;
    return line;
}

} // namespace

std::string_view CallRecord::text() const {
    RecordLine& line = lineOfThisThread();
    std::array<std::uint8_t, kMostFields> order{}; // the fields in the order of their names
    for (std::uint8_t i = 0; i < count_; ++i) {
        std::size_t j = i;
        for (; j > 0 && nameBefore(fields_[i].name, fields_[order[j - 1]].name); --j) {
            order[j] = order[j - 1];
        }
        order[j] = i;
    }
    line.start();
    // Integers, flags and plain texts (almost every field) go straight into room made for the longest
    // they can be; other values through the JSON library.
    constexpr std::size_t kDigits = 24;
    char* out = line.room(2);
    *out++ = '{';
    for (std::size_t k = 0; k < count_; ++k) {
        const Field& field = fields_[order[k]];
        line.finish(out);
        out = line.room(field.name.size() + 4 + (field.kind == Kind::Text ? field.text.size() + 2 : kDigits));
        const auto copy = [&out](std::string_view bytes) {
            std::memcpy(out, bytes.data(), bytes.size());
            out += bytes.size();
        };
        if (k != 0) {
            *out++ = ',';
        }
        *out++ = '"';
        copy(field.name); // names are plain ASCII literals
        *out++ = '"';
        *out++ = ':';
        switch (field.kind) {
        case Kind::Null:
            copy("null");
            break;
        case Kind::Signed:
            out = std::to_chars(out, out + kDigits, static_cast<std::int64_t>(field.number)).ptr;
            break;
        case Kind::Unsigned:
            out = std::to_chars(out, out + kDigits, field.number).ptr;
            break;
        case Kind::Flag:
            copy(field.number != 0 ? std::string_view("true") : std::string_view("false"));
            break;
        case Kind::Text:
            if (isPlainJsonText(field.text)) {
                *out++ = '"';
                copy(field.text);
                *out++ = '"';
            } else {
                out = line.json(out, nlohmann::json(field.text));
            }
            break;
        case Kind::Json:
            out = line.json(out, json_[field.number]);
            break;
        }
    }
    line.finish(out);
    out = line.room(1);
    *out++ = '}';
    line.finish(out);
    return line.text();
}

void Journal::append(CallRecord& record, const std::filesystem::path& journalFile) {
    record.set("thread", callingThreadNumber());
    std::lock_guard lock(journalMutex_);
    countOnThisThread(); // under the lock: each record's number is above the last
    record.set("seq", countedCalls() - countedAtClear_);
    storeTextLocked(record.text(), journalFile);
}

void Journal::countCall() {
    countOnThisThread();
}

std::uint64_t Journal::nextNumber() {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

Journal::CallCounter& Journal::counterOfThisThread() {
    // By the journal's number, not its address: a journal made later where this one lay would find this
    // one's counter, freed with it.
    struct Held {
        std::uint64_t journal = 0; // no journal has the number 0
        CallCounter* counter = nullptr;
    };
    thread_local Held held;
    if (held.journal != number_) {
        std::lock_guard lock(countersMutex_);
        held = {number_, &counters_.emplace_back()};
    }
    return *held.counter;
}

void Journal::countOnThisThread() {
    // Only this thread writes its counter: a load and a store, which other threads read whole.
    std::atomic<std::uint64_t>& calls = counterOfThisThread().calls;
    calls.store(calls.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

std::uint64_t Journal::countedCalls() const {
    std::lock_guard lock(countersMutex_);
    std::uint64_t sum = 0;
    for (const CallCounter& counter : counters_) {
        sum += counter.calls.load(std::memory_order_relaxed);
    }
    return sum;
}

void Journal::appendFault(nlohmann::json record, const std::filesystem::path& journalFile) {
    record["thread"] = callingThreadNumber();
    std::lock_guard lock(journalMutex_);
    countOnThisThread(); // under the lock: each record's number is above the last
    record["seq"] = countedCalls() - countedAtClear_;
    storeLocked(record, journalFile);
    if (faults_.size() < kFaultsKept) {
        faults_.push_back(serialise(record));
    } else {
        ++faultsDropped_;
    }
}

void Journal::storeLocked(const nlohmann::json& record, const std::filesystem::path& journalFile) {
    storeTextLocked(serialise(record), journalFile);
}

void Journal::storeTextLocked(std::string_view line, const std::filesystem::path& journalFile) {
    if (journalFile != openFilePath_) {
        file_.close();
        openFilePath_ = journalFile;
        if (!journalFile.empty()) {
            std::error_code error;
            if (journalFile.has_parent_path()) {
                std::filesystem::create_directories(journalFile.parent_path(), error);
            }
            file_.open(journalFile, std::ios::binary | std::ios::app);
        }
    }
    // In memory first, where a failure (no memory left) leaves the records as they were.
    if (!openPiece_.empty() && openPiece_.size() + line.size() + 1 > kRecordPiece) {
        sealPieceLocked();
    }
    // A piece is reserved whole: growing it step by step maps and unmaps its memory.
    openPiece_.reserve(std::max(kRecordPiece, openPiece_.size() + line.size() + 1));
    if (!openPiece_.empty() || !fullPieces_.empty()) {
        openPiece_ += ',';
    }
    openPiece_ += line;
    if (file_.is_open()) {
        // Flushed per record, so a scenario reads a complete journal while the host still runs.
        file_ << line << '\n';
        file_.flush();
    }
}

void Journal::sealPieceLocked() {
    if (fullPieces_.size() < kPiecesKeptAsText) {
        Piece piece;
        piece.size = openPiece_.size();
        piece.text = std::exchange(openPiece_, std::string());
        piece.text.shrink_to_fit(); // a record longer than a piece may have left room for more
        fullPieces_.push_back(std::move(piece));
        return;
    }
    if (!compressor_) {
        // Level 1: the records are very alike, so even the fastest level takes most of their size away.
        compressor_.reset(libdeflate_alloc_compressor(1), libdeflate_free_compressor);
        if (!compressor_) {
            throw std::bad_alloc();
        }
    }
    const std::size_t bound = libdeflate_deflate_compress_bound(compressor_.get(), openPiece_.size());
    if (compressing_.size() < bound) {
        compressing_.resize(bound);
    }
    const std::size_t written = libdeflate_deflate_compress(
        compressor_.get(), openPiece_.data(), openPiece_.size(), compressing_.data(), compressing_.size());
    if (written == 0) { // only for an output smaller than the bound
        throw std::runtime_error("the journal's records could not be compressed");
    }
    Piece piece;
    piece.compressed.assign(compressing_.begin(), compressing_.begin() + written);
    piece.size = openPiece_.size();
    fullPieces_.push_back(std::move(piece));
    if (openPiece_.capacity() > 2 * kRecordPiece) {
        openPiece_ = std::string(); // after a record far longer than a piece
    } else {
        openPiece_.clear(); // keeps its capacity, and its memory, for the next piece
    }
}

std::string Journal::json() const {
    std::lock_guard lock(journalMutex_);
    std::size_t size = 2 + openPiece_.size();
    for (const Piece& piece : fullPieces_) {
        size += piece.size;
    }
    std::string text(size, '\0');
    text.front() = '[';
    std::size_t at = 1;
    const std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> decompressor(
        fullPieces_.empty() ? nullptr : libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
    for (const Piece& piece : fullPieces_) {
        if (piece.compressed.empty()) {
            text.replace(at, piece.size, piece.text);
            at += piece.size;
            continue;
        }
        if (!decompressor || libdeflate_deflate_decompress(decompressor.get(), piece.compressed.data(),
                                                           piece.compressed.size(), text.data() + at,
                                                           piece.size, nullptr) != LIBDEFLATE_SUCCESS) {
            throw std::runtime_error("the journal's records could not be read back");
        }
        at += piece.size;
    }
    text.replace(at, openPiece_.size(), openPiece_);
    text.back() = ']';
    return text;
}

std::string Journal::faultsJson() const {
    std::lock_guard lock(journalMutex_);
    return arrayOf(faults_);
}

std::size_t Journal::faultsDropped() const {
    std::lock_guard lock(journalMutex_);
    return faultsDropped_;
}

void Journal::clear() {
    std::lock_guard lock(journalMutex_);
    fullPieces_.clear();
    openPiece_ = std::string();
    compressing_ = {};
    faults_.clear();
    faultsDropped_ = 0;
    countedAtClear_ = countedCalls();
}

} // namespace standin
