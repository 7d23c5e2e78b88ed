#pragma once
// The record of every call the stand-in received, in arrival order: kept in memory for the inspection
// functions and, when a journal file is configured, appended to it as JSON lines. Faults (calls the real
// renderer would not take well) are journaled like calls and also kept in a list of their own.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace standin {

// A small number per calling thread, in order of first appearance (1, 2, ...), stable for the process.
std::int32_t callingThreadNumber();

class Journal {
public:
    // At most this many faults are kept for inspection; later ones are journaled and counted only.
    static constexpr std::size_t kFaultsKept = 1000;

    // Adds "seq" (1-based, process-wide until reset) and "thread" to `record`; stores it and appends it to
    // the journal file when `keep` is true (a call is counted either way).
    void append(nlohmann::json& record, const std::filesystem::path& journalFile, bool keep = true);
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

    mutable std::mutex journalMutex_;  // guards every member below
    std::vector<std::string> records_; // each record already serialised
    std::vector<std::string> faults_;
    std::size_t faultsDropped_ = 0;
    std::uint64_t nextSequence_ = 1;
    std::filesystem::path openFilePath_;
    std::ofstream file_;
};

} // namespace standin
