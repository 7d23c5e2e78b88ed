#include "Journal.hpp"

#include <atomic>

namespace standin {

std::int32_t callingThreadNumber() {
    static std::atomic<std::int32_t> nextNumber{1};
    thread_local const std::int32_t number = nextNumber.fetch_add(1);
    return number;
}

void Journal::append(nlohmann::json record, const std::filesystem::path& journalFile) {
    record["thread"] = callingThreadNumber();
    std::lock_guard lock(journalMutex_);
    record["seq"] = nextSequence_++;
    // Texts from the add-on may carry invalid UTF-8 after conversion; replace rather than throw.
    std::string line = record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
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
    if (file_.is_open()) {
        // Flushed per record, so a scenario reads a complete journal while the host still runs.
        file_ << line << '\n';
        file_.flush();
    }
    records_.push_back(std::move(line));
}

std::string Journal::json() const {
    std::lock_guard lock(journalMutex_);
    std::string text = "[";
    for (std::size_t i = 0; i < records_.size(); ++i) {
        if (i != 0) {
            text += ',';
        }
        text += records_[i];
    }
    text += ']';
    return text;
}

void Journal::clear() {
    std::lock_guard lock(journalMutex_);
    records_.clear();
    nextSequence_ = 1;
}

} // namespace standin
