#pragma once
// C library streams (FILE) opened by path for the libraries that read and write through them (libpng),
// with the path in the system's own characters (Windows: _wfopen; a narrow name there would go through the
// ANSI code page).

#include <cstdio>
#include <filesystem>
#include <memory>

namespace sim::os {

struct CFileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using CFile = std::unique_ptr<std::FILE, CFileCloser>;

// fopen's `mode` ("rb", "wb"...); null when the file cannot be opened, errno saying why.
CFile openCFile(const std::filesystem::path& file, const char* mode);

} // namespace sim::os
