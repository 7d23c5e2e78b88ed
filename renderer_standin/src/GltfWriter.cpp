#include "GltfWriter.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <unordered_map>
#include <vector>

#include <tiny_gltf.h>

namespace standin {
namespace {

// A file name as a relative URI path segment: every byte but the unreserved characters is
// percent-encoded, so names with blanks, '#' or '%' (and UTF-8 names) still resolve in a viewer.
std::string uriPathSegment(const std::string& fileName) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : fileName) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
            byte == '-' || byte == '.' || byte == '_' || byte == '~') {
            out += c;
        } else {
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 0x0F];
        }
    }
    return out;
}

constexpr std::array<float, 16> kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

class GltfBuilder {
public:
    explicit GltfBuilder(const SessionState& session) : session_(session) {
        model_.asset.version = "2.0";
        model_.asset.generator = "Vexa Render client library stand-in";
    }

    tinygltf::Model build() {
        addMaterials();
        addNodes();
        if (!buffer_.data.empty()) {
            model_.buffers.push_back(std::move(buffer_));
        }
        return std::move(model_);
    }

private:
    void addMaterials() {
        std::vector<std::pair<const std::string*, const Material*>> ordered;
        for (const auto& [name, material] : session_.materials) {
            ordered.emplace_back(&name, &material);
        }
        std::sort(ordered.begin(), ordered.end(),
                  [](const auto& a, const auto& b) { return a.second->order < b.second->order; });
        for (const auto& [name, material] : ordered) {
            materialIndex_[*name] = static_cast<int>(model_.materials.size());
            model_.materials.push_back(convertMaterial(*name, material->document));
        }
    }

    tinygltf::Material convertMaterial(const std::string& name, const MaterialDocument& document) {
        tinygltf::Material material;
        material.name = name;
        material.doubleSided = true; // the host's faces are not consistently oriented
        const double opacity = std::clamp(document.opacity, 0.0, 1.0);
        std::array<double, 3> color{1.0, 1.0, 1.0};
        if (document.textureFileName.empty() && document.diffuseColor) {
            color = *document.diffuseColor;
        }
        material.pbrMetallicRoughness.baseColorFactor = {srgbToLinear(color[0]), srgbToLinear(color[1]),
                                                         srgbToLinear(color[2]), opacity};
        material.pbrMetallicRoughness.metallicFactor = std::clamp(document.metallic, 0.0, 1.0);
        material.pbrMetallicRoughness.roughnessFactor = std::clamp(document.roughness, 0.0, 1.0);
        if (opacity < 1.0) {
            material.alphaMode = "BLEND";
        }
        if (!document.textureFileName.empty()) {
            material.pbrMetallicRoughness.baseColorTexture.index = textureFor(document.textureFileName);
            material.pbrMetallicRoughness.baseColorTexture.texCoord = 0;
        }
        return material;
    }

    int textureFor(const std::string& fileName) {
        if (const auto found = textureIndex_.find(fileName); found != textureIndex_.end()) {
            return found->second;
        }
        if (model_.samplers.empty()) {
            tinygltf::Sampler sampler;
            sampler.wrapS = TINYGLTF_TEXTURE_WRAP_REPEAT;
            sampler.wrapT = TINYGLTF_TEXTURE_WRAP_REPEAT;
            sampler.magFilter = TINYGLTF_TEXTURE_FILTER_LINEAR;
            sampler.minFilter = TINYGLTF_TEXTURE_FILTER_LINEAR_MIPMAP_LINEAR;
            model_.samplers.push_back(sampler);
        }
        tinygltf::Image image;
        image.name = fileName;
        image.uri = "textures/" + uriPathSegment(fileName); // where the package keeps its texture files
        model_.images.push_back(std::move(image));
        tinygltf::Texture texture;
        texture.source = static_cast<int>(model_.images.size() - 1);
        texture.sampler = 0;
        model_.textures.push_back(texture);
        const int index = static_cast<int>(model_.textures.size() - 1);
        textureIndex_[fileName] = index;
        return index;
    }

    int addAccessor(const std::vector<float>& data, int components, bool withBounds) {
        tinygltf::BufferView view;
        view.buffer = 0;
        view.byteOffset = buffer_.data.size();
        view.byteLength = data.size() * sizeof(float);
        view.target = TINYGLTF_TARGET_ARRAY_BUFFER;
        const auto offset = buffer_.data.size();
        buffer_.data.resize(offset + view.byteLength);
        std::memcpy(buffer_.data.data() + offset, data.data(), view.byteLength);
        model_.bufferViews.push_back(view);

        tinygltf::Accessor accessor;
        accessor.bufferView = static_cast<int>(model_.bufferViews.size() - 1);
        accessor.componentType = TINYGLTF_COMPONENT_TYPE_FLOAT;
        accessor.count = data.size() / static_cast<std::size_t>(components);
        accessor.type = components == 3 ? TINYGLTF_TYPE_VEC3 : TINYGLTF_TYPE_VEC2;
        if (withBounds) {
            accessor.minValues.assign(components, std::numeric_limits<double>::max());
            accessor.maxValues.assign(components, std::numeric_limits<double>::lowest());
            for (std::size_t i = 0; i < data.size(); ++i) {
                const auto axis = i % static_cast<std::size_t>(components);
                accessor.minValues[axis] = std::min<double>(accessor.minValues[axis], data[i]);
                accessor.maxValues[axis] = std::max<double>(accessor.maxValues[axis], data[i]);
            }
        }
        model_.accessors.push_back(std::move(accessor));
        return static_cast<int>(model_.accessors.size() - 1);
    }

    // The renderer's nodes hang from one root node (written after them) that turns the scene's up axis
    // into glTF's y up, so a z-up model stands upright in a viewer. Without scene settings, or with y up,
    // the nodes are the scene's roots themselves.
    void addNodes() {
        std::vector<int> shown;
        std::vector<const Node*> nodes;
        session_.nodes->forEach([&](const std::string&, const Node& node) { nodes.push_back(&node); });
        std::sort(nodes.begin(), nodes.end(),
                  [](const Node* a, const Node* b) { return a->order < b->order; });
        for (const Node* node : nodes) {
            tinygltf::Node gltfNode;
            gltfNode.name = node->name;
            if (node->matrix != kIdentity) {
                // The renderer's row-major matrix with the translation in the last row has the memory
                // layout of glTF's column-major one.
                gltfNode.matrix.assign(node->matrix.begin(), node->matrix.end());
            }
            if (!node->id.empty() && node->id != node->name) {
                gltfNode.extras = tinygltf::Value(tinygltf::Value::Object{{"id", tinygltf::Value(node->id)}});
            }
            if (!node->lists.empty()) {
                gltfNode.mesh = addMesh(*node);
            }
            model_.nodes.push_back(std::move(gltfNode));
            if (node->visible) {
                // A hidden node stays in the file but out of the scene, so viewers do not draw it.
                shown.push_back(static_cast<int>(model_.nodes.size() - 1));
            }
        }
        tinygltf::Scene scene;
        scene.name = "Scene";
        if (const std::optional<std::vector<double>> rotation = upAxisRotation()) {
            tinygltf::Node root;
            root.name = "Scene root";
            root.rotation = *rotation;
            root.children = std::move(shown);
            root.extras = tinygltf::Value(tinygltf::Value::Object{
                {"upAxis", tinygltf::Value(static_cast<int>(session_.sceneSettings->upAxis))}});
            model_.nodes.push_back(std::move(root));
            scene.nodes.push_back(static_cast<int>(model_.nodes.size() - 1));
        } else {
            scene.nodes = std::move(shown);
        }
        model_.scenes.push_back(std::move(scene));
        model_.defaultScene = 0;
    }

    // The quaternion (x, y, z, w) that turns the session's up axis (1 x, 2 y, 3 z) into y; none for y up
    // or a session without scene settings.
    std::optional<std::vector<double>> upAxisRotation() const {
        if (!session_.sceneSettings) {
            return std::nullopt;
        }
        const double half = std::sqrt(0.5);
        switch (session_.sceneSettings->upAxis) {
        case 1:
            return std::vector<double>{0.0, 0.0, half, half}; // +90 degrees about z: x up becomes y up
        case 3:
            return std::vector<double>{-half, 0.0, 0.0, half}; // -90 degrees about x: z up becomes y up
        default:
            return std::nullopt;
        }
    }

    int addMesh(const Node& node) {
        tinygltf::Mesh mesh;
        mesh.name = node.name;
        for (const auto& list : node.lists) {
            tinygltf::Primitive primitive;
            primitive.mode = TINYGLTF_MODE_TRIANGLES;
            primitive.attributes["POSITION"] = addAccessor(list.positions, 3, true);
            if (!list.normals.empty()) {
                primitive.attributes["NORMAL"] = addAccessor(list.normals, 3, false);
            }
            if (!list.uvs.empty()) {
                primitive.attributes["TEXCOORD_0"] = addAccessor(list.uvs, 2, false);
            }
            if (const auto found = materialIndex_.find(list.material); found != materialIndex_.end()) {
                primitive.material = found->second;
            }
            mesh.primitives.push_back(std::move(primitive));
        }
        model_.meshes.push_back(std::move(mesh));
        return static_cast<int>(model_.meshes.size() - 1);
    }

    const SessionState& session_;
    tinygltf::Model model_;
    tinygltf::Buffer buffer_;
    std::unordered_map<std::string, int> materialIndex_;
    std::unordered_map<std::string, int> textureIndex_;
};

} // namespace

double srgbToLinear(double channel) {
    const double c = std::clamp(channel, 0.0, 1.0);
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

std::optional<std::string> sessionGlb(const SessionState& session) {
    const tinygltf::Model model = GltfBuilder(session).build();
    tinygltf::TinyGLTF writer;
    // Images stay references to the package's texture files; nothing is embedded or written beside.
    writer.SetImageWriter(nullptr, nullptr);
    std::ostringstream content;
    if (!writer.WriteGltfSceneToStream(&model, content, false, true)) {
        return std::nullopt;
    }
    return std::move(content).str();
}

std::string writeSessionGlb(const SessionState& session, const std::filesystem::path& path) {
    const std::optional<std::string> glb = sessionGlb(session);
    if (!glb) {
        return "the glTF document could not be serialised";
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) {
        return "cannot create \"" + path.string() + "\"";
    }
    const std::string& bytes = *glb;
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) {
        return "cannot write \"" + path.string() + "\"";
    }
    return {};
}

} // namespace standin
