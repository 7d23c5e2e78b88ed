#pragma once
// Test access to the renderer stand-in that the process has loaded (or loads on first use): its call
// journal, session state and reset, through the VexaStandin_* functions looked up at run time, so the
// test binary never links the library the add-on loads itself.

#include <dlfcn.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace vexa_standin {

inline constexpr const char* kLibraryName = "libvexaplugin.so";

// The already-loaded stand-in, else the one the platform's search order finds for the bare name.
// Throws std::runtime_error when there is none.
inline void* library() {
    static void* const handle = [] {
        void* loaded = dlopen(kLibraryName, RTLD_NOW | RTLD_NOLOAD);
        return loaded != nullptr ? loaded : dlopen(kLibraryName, RTLD_NOW);
    }();
    if (handle == nullptr) {
        throw std::runtime_error(std::string("the renderer stand-in ") + kLibraryName + " cannot be loaded");
    }
    return handle;
}

template <class Function> Function function(const char* name) {
    void* address = dlsym(library(), name);
    if (address == nullptr) {
        throw std::runtime_error(std::string("the renderer stand-in does not export ") + name);
    }
    return reinterpret_cast<Function>(address);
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

} // namespace vexa_standin
