#pragma once
// The record of every call the stand-in received, in arrival order: kept in memory for the inspection
// functions and, when a journal file is configured, appended to it as JSON lines. Faults (calls the real
// renderer would not take well) are journaled like calls and also kept in a list of their own.

#include <algorithm>
#include <atomic>
#include <concepts>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "CacheLines.hpp"

struct libdeflate_compressor;

namespace standin {

// A small number per calling thread, in order of first appearance (1, 2, ...), stable for the process.
std::int32_t callingThreadNumber();

class RecordLine;

// A field of a call's journal record: the integers, flags and texts that almost every record is made of
// are held as they are and written straight into the record's text; anything else (a matrix, a null) is
// held as JSON. A pass journals tens of thousands of calls, and a JSON value per field, each written by the
// JSON library, cost more than the renderer's own work on the call.
class FieldValue {
public:
    FieldValue() = default; // null
    template <class Integer>
        requires std::integral<Integer> && (!std::same_as<Integer, bool>)
    FieldValue(Integer value) { // NOLINT(google-explicit-constructor): fields are given in braces
        if constexpr (std::is_signed_v<Integer>) {
            value_.emplace<std::int64_t>(value);
        } else {
            value_.emplace<std::uint64_t>(value);
        }
    }
    FieldValue(bool value) : value_(value) {}                        // NOLINT(google-explicit-constructor)
    FieldValue(const char* text) : value_(std::string(text)) {}      // NOLINT(google-explicit-constructor)
    FieldValue(std::string text) : value_(std::move(text)) {}        // NOLINT(google-explicit-constructor)
    FieldValue(nlohmann::json value);                                // NOLINT(google-explicit-constructor)

    // Appends the value as the JSON library writes it, through the library for what is not plain.
    void write(RecordLine& line) const;

private:
    std::variant<nlohmann::json, std::int64_t, std::uint64_t, bool, std::string> value_;
};

// The journal record of one call. When the journal keeps no calls (the setting benchmarks use) the
// record is never built and fields set on it are dropped: building records for the hundreds of thousands
// of content calls of a pass would cost more than the renderer's own work on them. A kept record holds
// its fields in a short list in the order of their names, and is written as the JSON object with those
// fields would be (whose members are in that order): a pass makes tens of thousands of these records,
// and an object tree per record cost more than the rest of the pass.
class CallRecord {
public:
    using Fields = std::vector<std::pair<std::string_view, FieldValue>>;

    explicit CallRecord(bool kept) : kept_(kept) {}
    // `build()` gives the record's first fields (names are literals); it runs only when the record is kept.
    template <class Build> CallRecord(bool kept, Build&& build) : kept_(kept) {
        if (kept_) {
            fields_ = build();
            orderFields();
        }
    }

    // Adds the field, or replaces the value of a field of that name.
    template <class Value> void set(std::string_view name, Value&& value) {
        if (!kept_) {
            return;
        }
        auto at = std::lower_bound(fields_.begin(), fields_.end(), name,
                                   [](const auto& field, std::string_view key) { return field.first < key; });
        if (at != fields_.end() && at->first == name) {
            at->second = FieldValue(std::forward<Value>(value));
        } else {
            fields_.emplace(at, name, FieldValue(std::forward<Value>(value)));
        }
    }
    bool kept() const { return kept_; }
    // The record as one line of JSON text; texts that are not UTF-8 are written with U+FFFD. The text
    // stays valid until the calling thread's next call.
    std::string_view text() const;

private:
    // Puts the first fields in the order of their names, a name given twice with its last value as set()
    // would, and makes room for the few set later (the node, "thread", "seq"): one array per record.
    void orderFields();

    bool kept_;
    Fields fields_;
};

class Journal {
public:
    // At most this many faults are kept for inspection; later ones are journaled and counted only.
    static constexpr std::size_t kFaultsKept = 1000;

    // Counts the call; when `keep` is true, adds "seq" (1-based, process-wide until reset) and "thread" to
    // `record`, stores it and appends it to the journal file.
    void append(nlohmann::json& record, const std::filesystem::path& journalFile, bool keep = true);
    void append(CallRecord& record, const std::filesystem::path& journalFile);
    // Counts a call whose record is not kept (its number is taken, as `append` would).
    void countCall();
    // A fault: journaled like a call (always kept) and added to the fault list.
    void appendFault(nlohmann::json record, const std::filesystem::path& journalFile);
    // The records as one JSON array.
    std::string json() const;
    // The faults as one JSON array, and how many were not kept.
    std::string faultsJson() const;
    std::size_t faultsDropped() const;
    void clear();

private:
    void storeLocked(const nlohmann::json& record, const std::filesystem::path& journalFile);
    void storeTextLocked(std::string_view line, const std::filesystem::path& journalFile);

    mutable std::mutex journalMutex_; // guards every member below
    // The kept records, serialised and joined by commas as in the JSON array `json()` gives, in pieces of
    // about a megabyte: the piece being filled as text, the full ones as text for the first few megabytes
    // and compressed (raw DEFLATE) after that. A pass of a large building keeps a million records, 130 MB
    // of text for 100,000 boxes, which compress to about a twentieth; a building of a few thousand
    // elements journals a few megabytes, whose compression took a tenth of its export.
    struct Piece {
        std::vector<std::uint8_t> compressed;
        std::string text; // of a piece kept as it is (then `compressed` is empty)
        std::size_t size = 0; // of the text
    };
    static constexpr std::size_t kPiecesKeptAsText = 8;
    void sealPieceLocked();
    std::vector<Piece> fullPieces_;
    std::string openPiece_;
    std::shared_ptr<libdeflate_compressor> compressor_; // made with the first full piece
    std::vector<std::uint8_t> compressing_;             // a piece being compressed
    std::vector<std::string> faults_;
    std::size_t faultsDropped_ = 0;
    // Calls counted so far: one counter per calling thread, on cache lines of its own and written only
    // by that thread (a plain add, no locked instruction), so threads counting calls at once neither
    // contend nor wait for each other's stores. A thread's counter stays after the thread ends, its calls
    // still counted. A record's "seq" is their sum less the sum at the last clear.
    struct alignas(kThreadSeparation) CallCounter {
        std::atomic<std::uint64_t> calls{0};
    };
    mutable std::mutex countersMutex_; // guards `counters_` (taken after `journalMutex_`, if both)
    std::deque<CallCounter> counters_; // never moved: each thread keeps the address of its own
    std::uint64_t countedAtClear_ = 0; // guarded by `journalMutex_`
    CallCounter& counterOfThisThread();
    void countOnThisThread();
    std::uint64_t countedCalls() const; // since the journal was made
    std::filesystem::path openFilePath_;
    std::ofstream file_;
};

} // namespace standin
