/*
 * Keeps one process-wide list of file types, each known by a numeric id, and looks them up by
 * extension or MIME type. FileTypeManager objects hold no list of their own: their calls go
 * straight to the shared registry, so a type added through one manager is found through another.
 * Entries are only appended, never removed or reordered, which keeps an id valid for the life of
 * the process.
 */
#include "FTM.hpp"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <vector>

namespace FTM {

namespace {

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    // The four-iterator form of std::equal returns false for different lengths. The casts matter
    // because tolower is undefined for negative char values.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// The process-wide registry. Type ids are positions in `types` plus one. PNG is there from the start:
// the host's image writer addresses it by MIME type before anyone has registered anything.
class Registry {
public:
    static Registry& instance() {
        static Registry registry;
        return registry;
    }

    // Extension and MIME type must both match for an entry to be reused; the name is not compared
    // and the first one stays. "PNG" with "IMAGE/PNG" answers 1, while "png" with another MIME
    // type becomes a new entry.
    TypeID add(const FileType& type) {
        std::lock_guard lock(typesMutex);
        for (std::size_t i = 0; i < types.size(); ++i) {
            const FileType& t = types[i];
            if (equalsIgnoreCase(t.extension, type.extension) &&
                equalsIgnoreCase(t.mimeType, type.mimeType)) {
                return idAt(i); // registering the same type again answers its id
            }
        }
        types.push_back(type);
        return idAt(types.size() - 1);
    }

    TypeID search(const FileType& type) const {
        std::lock_guard lock(typesMutex);
        if (!type.extension.empty()) {
            for (std::size_t i = 0; i < types.size(); ++i) {
                if (equalsIgnoreCase(types[i].extension, type.extension)) {
                    return idAt(i);
                }
            }
        }
        // Reached also when an extension was given but is unknown. findMime would lock the
        // non-recursive mutex a second time, hence the helper that expects it held.
        return findMimeLocked(type.mimeType);
    }

    TypeID findMime(std::string_view mime) const {
        std::lock_guard lock(typesMutex);
        return findMimeLocked(mime);
    }

    bool get(TypeID id, FileType* type) const {
        std::lock_guard lock(typesMutex);
        if (id.Value() <= 0 || static_cast<std::size_t>(id.Value()) > types.size()) {
            return false;
        }
        // A null `type` turns the call into a plain test of whether the id exists.
        if (type != nullptr) {
            *type = types[static_cast<std::size_t>(id.Value()) - 1];
        }
        return true;
    }

private:
    Registry() { types.push_back(FileType{"Portable Network Graphics", "png", "image/png"}); }

    static TypeID idAt(std::size_t i) { return TypeID(static_cast<std::int32_t>(i + 1)); }

    TypeID findMimeLocked(std::string_view mime) const {
        // Without this, an empty query would match an entry registered without a MIME type.
        if (mime.empty()) {
            return TypeID();
        }
        for (std::size_t i = 0; i < types.size(); ++i) {
            if (equalsIgnoreCase(types[i].mimeType, mime)) {
                return idAt(i);
            }
        }
        return TypeID();
    }

    mutable std::mutex typesMutex;
    std::vector<FileType> types;
};

// Registers PNG as the library loads; the registry would also do it on first use.
[[maybe_unused]] const bool pngRegistered = (Registry::instance(), true);

} // namespace

GroupID RootGroup() {
    return GroupID(1);
}

FileTypeManager::FileTypeManager(const char* managerName) : name(managerName == nullptr ? "" : managerName) {}

// The group is ignored; all types share one flat list.
TypeID FileTypeManager::AddType(const FileType& type, GroupID) {
    return Registry::instance().add(type);
}

TypeID FileTypeManager::SearchForType(const FileType& type) {
    return Registry::instance().search(type);
}

TypeID FileTypeManager::SearchForMime(const char* mimeType, const char*) {
    return Registry::instance().findMime(mimeType == nullptr ? std::string_view{}
                                                             : std::string_view{mimeType});
}

bool FileTypeManager::GetType(TypeID id, FileType* type) {
    return Registry::instance().get(id, type);
}

} // namespace FTM
