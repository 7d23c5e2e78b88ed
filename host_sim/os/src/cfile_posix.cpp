// C library streams on POSIX systems: the path's bytes as they are.

#include "sim/os/CFile.hpp"

namespace sim::os {

CFile openCFile(const std::filesystem::path& file, const char* mode) {
    return CFile(std::fopen(file.c_str(), mode));
}

} // namespace sim::os
