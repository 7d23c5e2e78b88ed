#pragma once
// The host's file locations.

#include "GSRoot.hpp"
#include "HostExport.hpp"

#include <filesystem>

namespace IO {

class Name {
public:
    Name() = default;
    explicit Name(GS::UniString n) : name(std::move(n)) {}
    const GS::UniString& ToString() const { return name; }
    bool IsEmpty() const { return name.IsEmpty(); }

private:
    GS::UniString name;
};

// A file-system location (or, for team projects, a URL-like location).
class VEXAHOST_API Location {
public:
    Location() = default;
    explicit Location(const GS::UniString& path);
    explicit Location(const std::filesystem::path& path);

    GSErrCode ToPath(GS::UniString* path) const;  // file-system path text
    GSErrCode ToURL(GS::UniString* url) const;    // "file://..." or the team location as stored
    GSErrCode GetLastLocalName(Name* name) const; // last path component
    std::filesystem::path ToFsPath() const;
    bool IsEmpty() const { return text.IsEmpty(); }

private:
    GS::UniString text;
};

} // namespace IO
