#pragma once
// The host's file type registry: file types are registered once and referred to by TypeID.

#include "GSRoot.hpp"
#include "HostExport.hpp"

#include <cstdint>
#include <string>

namespace FTM {

class TypeID {
public:
    TypeID() = default;
    explicit TypeID(std::int32_t v) : value(v) {}
    bool IsValid() const { return value > 0; }
    std::int32_t Value() const { return value; }
    friend bool operator==(const TypeID&, const TypeID&) = default;

private:
    std::int32_t value = 0;
};

class GroupID {
public:
    GroupID() = default;
    explicit GroupID(std::int32_t v) : value(v) {}
    std::int32_t Value() const { return value; }

private:
    std::int32_t value = 0;
};

// The registry's root group: every file type belongs to it.
VEXAHOST_API GroupID RootGroup();

struct FileType {
    std::string description;
    std::string extension; // without dot, e.g. "vxa"
    std::string mimeType;
};

// Every manager works on the one process-wide registry; the name only tells who registered a type.
class VEXAHOST_API FileTypeManager {
public:
    explicit FileTypeManager(const char* managerName);

    TypeID AddType(const FileType& type, GroupID group = RootGroup());
    static TypeID SearchForType(const FileType& type); // by extension, then by MIME type
    static TypeID SearchForMime(const char* mimeType, const char* = nullptr);
    static bool GetType(TypeID id, FileType* type);

    const std::string& GetName() const { return name; }

private:
    std::string name;
};

} // namespace FTM
