#pragma once
// The record of every call the stand-in received, in arrival order: kept in memory for the inspection
// functions and, when a journal file is configured, appended to it as JSON lines. Faults (calls the real
// renderer would not take well) are journaled like calls and also kept in a list of their own.

#include <algorithm>
#include <array>
#include <atomic>
#include <concepts>
#include <cstddef>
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
#include <vector>

#include <nlohmann/json.hpp>

#include "CacheLines.hpp"

struct libdeflate_compressor;

namespace standin {

// A small number per calling thread, in order of first appearance (1, 2, ...), stable for the process.
std::int32_t callingThreadNumber();

// The journal record of one call. When the journal keeps no calls (the setting benchmarks use) the
// record is never built and fields set on it are dropped: building records for the hundreds of thousands
// of content calls of a pass would cost more than the renderer's own work on them.
//
// A kept record holds its fields in place, in the order they were set: the integers, flags and texts that
// almost every record is made of as they are, anything else (a matrix) as JSON beside them. It is written
// as the JSON library writes the object with those fields (members in the order of their names). A pass
// makes a record per triangle list, and a JSON value per field, each written by the JSON library, cost
// more than the stand-in's own work on the call; a list of fields on the heap, kept in order as fields
// came, still cost as much.
class CallRecord {
public:
    static constexpr std::size_t kMostFields = 16;

    explicit CallRecord(bool kept) : kept_(kept) {}
    // `build(record)` sets the record's first fields (names are literals); it runs only when the record is
    // kept.
    template <class Build> CallRecord(bool kept, Build&& build) : kept_(kept) {
        if (kept_) {
            build(*this);
        }
    }

    // Adds the field, or replaces the value of a field of that name. Names are literals.
    template <std::integral Integer> void set(std::string_view name, Integer value) {
        if (Field* field = slot(name)) {
            if constexpr (std::is_signed_v<Integer>) {
                field->kind = Kind::Signed;
                field->number = static_cast<std::uint64_t>(static_cast<std::int64_t>(value));
            } else {
                field->kind = Kind::Unsigned;
                field->number = static_cast<std::uint64_t>(value);
            }
        }
    }
    void set(std::string_view name, bool value);
    void set(std::string_view name, const char* text) { setText(name, std::string_view(text)); }
    void set(std::string_view name, const std::string& text) { setText(name, text); }
    void set(std::string_view name, std::string&& text);
    void set(std::string_view name, std::nullptr_t);
    void set(std::string_view name, nlohmann::json value);

    bool kept() const { return kept_; }
    // The record as one line of JSON text; texts that are not UTF-8 are written with U+FFFD. The text
    // stays valid until the calling thread's next call.
    std::string_view text() const;

private:
    enum class Kind : std::uint8_t { Null, Signed, Unsigned, Flag, Text, Json };
    struct Field {
        std::string_view name;
        Kind kind = Kind::Null;
        std::uint64_t number = 0; // the integer or the flag; for JSON, its position in `json_`
        std::string text;
    };

    // The field of that name, made when there is none; nullptr when the record is not kept.
    Field* slot(std::string_view name);
    void setText(std::string_view name, std::string_view text);

    bool kept_;
    std::uint8_t count_ = 0;
    std::array<Field, kMostFields> fields_;
    std::vector<nlohmann::json> json_; // values other than integers, flags and texts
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
        std::string text;     // of a piece kept as it is (then `compressed` is empty)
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
    // Each thread remembers the counter of the journal it counted on last by this number, which no other
    // journal of the process has, now or later (an address comes back once the journal is gone).
    static std::uint64_t nextNumber();
    const std::uint64_t number_ = nextNumber();
    CallCounter& counterOfThisThread();
    void countOnThisThread();
    std::uint64_t countedCalls() const; // since the journal was made
    std::filesystem::path openFilePath_;
    std::ofstream file_;
};

} // namespace standin
