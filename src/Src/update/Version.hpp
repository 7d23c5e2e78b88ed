#pragma once
// The add-on's own version, as the update service and the About dialog know it.

namespace update {

inline constexpr const char* kCurrentVersion = "1.0.0.0005";

} // namespace update
