#pragma once
// One completed pass as the preview serves it: an immutable copy of the session taken when the pass
// ended. The scene file is made from it on the server's thread, on first request, never on the
// renderer's calls.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "SessionState.hpp"

namespace standin {

class PreviewScene {
public:
    PreviewScene(std::uint64_t number, std::shared_ptr<const SessionState> state);

    std::uint64_t number() const { return number_; }
    const SessionState& state() const { return *state_; }
    // The scene as GLB bytes; empty when it cannot be serialised.
    const std::string& glb() const;
    // The texture file registered under a name the scene file refers to ("textures/<name>", decoded),
    // or nothing.
    std::optional<std::filesystem::path> texture(const std::string& name) const;

private:
    std::uint64_t number_;
    std::shared_ptr<const SessionState> state_;
    std::map<std::string, std::filesystem::path> textures_; // file name -> the path a material sent
    mutable std::once_flag glbOnce_;
    mutable std::string glb_;
};

} // namespace standin
