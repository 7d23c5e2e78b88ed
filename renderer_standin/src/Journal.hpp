#pragma once
// The record of every call the stand-in received, in arrival order: kept in memory for the inspection
// functions and, when a journal file is configured, appended to it as JSON lines.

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
    // Adds "seq" (1-based, process-wide until reset) and "thread" to `record` and stores it.
    void append(nlohmann::json record, const std::filesystem::path& journalFile);
    // The records as one JSON array.
    std::string json() const;
    void clear();

private:
    mutable std::mutex journalMutex_;  // guards every member below
    std::vector<std::string> records_; // each record already serialised
    std::uint64_t nextSequence_ = 1;
    std::filesystem::path openFilePath_;
    std::ofstream file_;
};

} // namespace standin
