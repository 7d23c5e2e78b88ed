#pragma once
// A timed section: logs "{label} Time eplased: {seconds}" at info when its scope ends, however it ends.
// The record carries no source location (its source part prints as "<:#>").

#include <spdlog/spdlog.h>

#include <chrono>
#include <string>

namespace util {

class TimedSection {
public:
    explicit TimedSection(std::string label)
        : label(std::move(label)), start(std::chrono::high_resolution_clock::now()) {}
    ~TimedSection() {
        try {
            const std::chrono::duration<double> elapsed = std::chrono::high_resolution_clock::now() - start;
            spdlog::default_logger_raw()->log(spdlog::source_loc{}, spdlog::level::info,
                                              "{} Time eplased: {}", label, elapsed.count());
        } catch (...) {
        }
    }
    TimedSection(const TimedSection&) = delete;
    TimedSection& operator=(const TimedSection&) = delete;

private:
    std::string label;
    std::chrono::high_resolution_clock::time_point start;
};

} // namespace util
