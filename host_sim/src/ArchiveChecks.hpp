#pragma once
// The scenario check of a ZIP archive the add-on wrote (a scene package): its entry names, in order.

#include <string>
#include <vector>

namespace sim::archive_checks {

// expect-archive PATH NAME...: the archive at `path` holds exactly the entries `names`, in this order.
// Throws HostError saying what it found.
void expectArchiveEntries(const std::string& path, const std::vector<std::string>& names);

} // namespace sim::archive_checks
