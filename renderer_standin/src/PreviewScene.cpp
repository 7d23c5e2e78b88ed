#include "PreviewScene.hpp"

#include "GltfWriter.hpp"

namespace standin {

PreviewScene::PreviewScene(std::uint64_t number, std::shared_ptr<const SessionState> state)
    : number_(number), state_(std::move(state)) {
    for (const auto& [name, material] : state_->materials) {
        const MaterialDocument& document = material.document;
        // The scene file names an image by the last component of its path; the first material to send
        // a file name decides, as materials sharing a name share one image there.
        if (!document.textureFileName.empty() && !document.texturePath.empty()) {
            textures_.try_emplace(document.textureFileName, document.texturePath);
        }
    }
}

const std::string& PreviewScene::glb() const {
    std::call_once(glbOnce_, [this] { glb_ = sessionGlb(*state_).value_or(std::string()); });
    return glb_;
}

std::optional<std::filesystem::path> PreviewScene::texture(const std::string& name) const {
    const auto found = textures_.find(name);
    if (found == textures_.end()) {
        return std::nullopt;
    }
    return found->second;
}

} // namespace standin
