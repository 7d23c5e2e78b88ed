#pragma once
// Test access to the renderer stand-in that the process has loaded (or loads on first use): its call
// journal, session state, passes, faults, configuration and reset, through the VexaStandin_* functions
// looked up at run time, so the test binary never links the library the add-on loads itself.

#include "sim/os/Library.hpp"

#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace vexa_standin {

#ifdef _WIN32
inline constexpr const char* kLibraryName = "vexaplugin.dll";
#else
inline constexpr const char* kLibraryName = "libvexaplugin.so";
#endif

// The stand-in when the process has loaded it already (the add-on loads it on its first renderer call),
// else nullptr: this never loads it. The handle is kept once found: the stand-in is never unloaded.
inline void* loadedLibrary() {
    static std::atomic<void*> found{nullptr};
    void* handle = found.load();
    if (handle == nullptr) {
        handle = sim::os::loadedLibraryNamed(kLibraryName);
        if (handle != nullptr) {
            found.store(handle);
        }
    }
    return handle;
}

// The already-loaded stand-in, else the one the platform's search order finds for the bare name.
// Throws std::runtime_error when there is none (a later call tries again).
inline void* library() {
    if (void* loaded = loadedLibrary(); loaded != nullptr) {
        return loaded;
    }
    void* handle = sim::os::loadLibraryNamed(kLibraryName);
    if (handle == nullptr) {
        throw std::runtime_error(std::string("the renderer stand-in ") + kLibraryName + " cannot be loaded");
    }
    return handle;
}

template <class Function> Function functionIn(void* handle, const char* name) {
    void* address = sim::os::findSymbol(handle, name);
    if (address == nullptr) {
        throw std::runtime_error(std::string("the renderer stand-in does not export ") + name);
    }
    return reinterpret_cast<Function>(address);
}

template <class Function> Function function(const char* name) {
    return functionIn<Function>(library(), name);
}

inline std::string text(const char* value) {
    if (value == nullptr) {
        throw std::runtime_error("the renderer stand-in failed to answer an inspection call");
    }
    return value;
}

// Every call received since the last reset, as a JSON array of records (see docs/renderer.md).
inline std::string journalJson() {
    return text(function<const char* (*)()>("VexaStandin_JournalJson")());
}
// One session's state as JSON; "null" for a handle the stand-in never issued (or issued before a reset).
inline std::string sessionJson(std::uint64_t session) {
    return text(function<const char* (*)(std::uint64_t)>("VexaStandin_SessionJson")(session));
}
// Link state, the session list and the configuration in effect, as JSON.
inline std::string stateJson() {
    return text(function<const char* (*)()>("VexaStandin_StateJson")());
}
// Forgets journal, sessions and link state, re-reads the configuration and restarts its sequences.
inline void reset() {
    function<void (*)()>("VexaStandin_Reset")();
}
// Re-reads the configuration now and restarts its status sequences.
inline void reloadConfig() {
    function<void (*)()>("VexaStandin_ReloadConfig")();
}
// Merges configuration keys (a JSON object, the keys of the configuration file) over the configuration
// in force; they stay on top of the file until a reset. Restarts the sequences of the keys given. False,
// with nothing changed, for invalid JSON, an unknown key or a value of the wrong type.
inline bool setConfigJson(const std::string& json) {
    return function<bool (*)(const char*)>("VexaStandin_SetConfigJson")(json.c_str());
}
// The journal's number of the calling thread (the "thread" of the records of its calls).
inline std::int32_t threadNumber() {
    return function<std::int32_t (*)()>("VexaStandin_ThreadNumber")();
}
// The passes since the last reset, in order, with their calls (see docs/renderer.md).
inline std::string passesJson() {
    return text(function<const char* (*)()>("VexaStandin_PassesJson")());
}
// The faults since the last reset, as a JSON array of their journal records.
inline std::string faultsJson() {
    return text(function<const char* (*)()>("VexaStandin_FaultsJson")());
}

// The preview page's address (null while it does not run) and the number of scenes it was handed;
// starts it when the configuration in force asks for it ("preview": true).
inline std::string previewJson() {
    return text(function<const char* (*)()>("VexaStandin_PreviewJson")());
}

} // namespace vexa_standin
