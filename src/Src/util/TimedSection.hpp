#pragma once
// A timed section: a scope action that logs "{label} Time eplased: {seconds}" at info when its scope
// ends, however it ends. The record carries no source location (its source part prints as "<:#>").
//     const auto timed = util::timedSection("Sync scene");

#include "ScopeAction.hpp"

#include <spdlog/spdlog.h>

#include <chrono>
#include <string>

namespace util {

inline auto timedSection(std::string label) {
    return ScopeAction([label = std::move(label), start = std::chrono::steady_clock::now()] {
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        spdlog::default_logger_raw()->log(spdlog::source_loc{}, spdlog::level::info, "{} Time eplased: {}",
                                          label, elapsed.count());
    });
}

} // namespace util
