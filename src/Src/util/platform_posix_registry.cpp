// The current user's registry on POSIX: a store file under the roaming folder, replaced atomically
// under an exclusive lock so that other processes (another host, a companion tool) reading it at the
// same time always see a whole file.

#include "util/platform_posix_registry.hpp"
#include "util/platform.hpp"
#include "util/platform_posix_file.hpp"
#include "util/platform_registry_store.hpp"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {
namespace posix {

std::filesystem::path registryFolder() {
    const std::filesystem::path roaming = roamingAppDataFolder();
    return roaming.empty() ? roaming : roaming / "vexa_registry";
}

std::filesystem::path registryStoreFile() {
    const std::filesystem::path folder = registryFolder();
    return folder.empty() ? folder : folder / "HKCU.store";
}

} // namespace posix

namespace {

using registry_store::Store;

using posix::FileDescriptor;

bool lock(const FileDescriptor& file, int operation) {
    while (flock(file.get(), operation) != 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

enum class ReadResult { read, missing, failed };

ReadResult readWholeFile(const std::filesystem::path& path, std::string& text) {
    const FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.valid()) {
        return errno == ENOENT ? ReadResult::missing : ReadResult::failed;
    }
    text.clear();
    char buffer[8192];
    for (;;) {
        const ssize_t count = read(file.get(), buffer, sizeof buffer);
        if (count == 0) {
            return ReadResult::read;
        }
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return ReadResult::failed;
        }
        text.append(buffer, static_cast<std::size_t>(count));
    }
}

bool writeWholeFile(const FileDescriptor& file, std::string_view text) {
    while (!text.empty()) {
        const ssize_t count = write(file.get(), text.data(), text.size());
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
}

std::filesystem::path lockFilePath(const std::filesystem::path& folder) {
    return folder / "HKCU.lock";
}

// The store as readers see it; nullopt when it cannot be read or is damaged (then nothing exists).
std::optional<Store> loadForReading() {
    const std::filesystem::path folder = posix::registryFolder();
    if (folder.empty()) {
        return std::nullopt;
    }
    const FileDescriptor lockFile(open(lockFilePath(folder).c_str(), O_RDONLY | O_CLOEXEC));
    if (lockFile.valid()) {
        lock(lockFile, LOCK_SH);
    }
    std::string text;
    switch (readWholeFile(posix::registryStoreFile(), text)) {
    case ReadResult::missing:
        return Store{};
    case ReadResult::failed:
        return std::nullopt;
    case ReadResult::read:
        break;
    }
    return Store::parse(text);
}

bool createPrivateFolder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder.parent_path(), error);
    return mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

bool replaceStoreFile(const std::filesystem::path& folder, const std::string& text) {
    const std::filesystem::path storeFile = posix::registryStoreFile();
    std::filesystem::path temporary = storeFile;
    temporary += "." + std::to_string(getpid()) + ".tmp";
    FileDescriptor file(open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (!file.valid()) {
        return false;
    }
    // The data reaches the disk before the rename makes it the store, so a crash leaves the old or
    // the new store, never an empty one.
    const bool written = writeWholeFile(file, text) && fsync(file.get()) == 0;
    if (!file.close() || !written || rename(temporary.c_str(), storeFile.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    const FileDescriptor directory(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.valid()) {
        fsync(directory.get());
    }
    return true;
}

// Read, change and replace the store under the exclusive lock. `change` returns false for a request
// it refuses (an invalid key path); the store is then left alone.
template <typename Change> bool updateStore(Change change) {
    const std::filesystem::path folder = posix::registryFolder();
    if (folder.empty() || !createPrivateFolder(folder)) {
        return false;
    }
    const FileDescriptor lockFile(open(lockFilePath(folder).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (!lockFile.valid() || !lock(lockFile, LOCK_EX)) {
        return false;
    }
    const std::filesystem::path storeFile = posix::registryStoreFile();
    std::string text;
    Store store;
    bool unchangedOnDisk = false;
    switch (readWholeFile(storeFile, text)) {
    case ReadResult::failed:
        return false;
    case ReadResult::missing:
        break;
    case ReadResult::read:
        if (auto parsed = Store::parse(text)) {
            store = std::move(*parsed);
            unchangedOnDisk = true;
        } else {
            // A damaged store (edited by hand, cut short by a copy) is kept aside for inspection and
            // a new one started, rather than the add-on failing on every run from now on.
            std::filesystem::path damaged = storeFile;
            damaged += ".damaged";
            rename(storeFile.c_str(), damaged.c_str());
        }
        break;
    }
    const Store before = store;
    if (!change(store)) {
        return false;
    }
    if (unchangedOnDisk && store == before) {
        return true;
    }
    return replaceStoreFile(folder, store.serialize());
}

} // namespace

namespace registry {

bool keyExists(std::u16string_view key) {
    const auto store = loadForReading();
    return store && store->keyExists(key);
}

bool createKey(std::u16string_view key) {
    if (!registry_store::splitKeyPath(key)) {
        return false;
    }
    return updateStore([&](Store& store) { return store.createKey(key); });
}

std::optional<std::u16string> readString(std::u16string_view key, std::u16string_view valueName) {
    const auto store = loadForReading();
    return store ? store->readString(key, valueName) : std::nullopt;
}

bool writeString(std::u16string_view key, std::u16string_view valueName, std::u16string_view value) {
    if (!registry_store::splitKeyPath(key)) {
        return false;
    }
    return updateStore([&](Store& store) { return store.writeString(key, valueName, value); });
}

} // namespace registry
} // namespace platform
