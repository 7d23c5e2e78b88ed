#pragma once
// Cuts a PNG picture down to its top-left `width` x `height`: the headless browser's picture can be
// taller than the page's viewport, with a blank band below it.

#include <filesystem>

namespace sim {

// Reads `from`, writes its top-left part to `to` (RGBA). A picture already that small is copied as it is.
// Throws HostError when the file cannot be read or written.
void cropPng(const std::filesystem::path& from, const std::filesystem::path& to, unsigned width,
             unsigned height);

} // namespace sim
