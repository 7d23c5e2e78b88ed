// C library streams on Windows: _wfopen with the wide path.

#include "support_win32.hpp"

#include "sim/os/CFile.hpp"

namespace sim::os {

CFile openCFile(const std::filesystem::path& file, const char* mode) {
    return CFile(_wfopen(file.c_str(), win32::widen(mode).c_str()));
}

} // namespace sim::os
