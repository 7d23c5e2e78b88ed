// The mesh file, streamed: the JSON document is written from a plan of every primitive (its welded
// vertices and where its data lies in the binary chunk), then the binary chunk straight from the nodes'
// arrays. Nothing holds the scene a second time but the index buffers.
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

#include "JsonText.hpp"
#include "MeshWeld.hpp"
#include "sim/os/Utf8Path.hpp"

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
constexpr int kFloat = 5126;
constexpr int kUnsignedShort = 5123;
constexpr int kUnsignedInt = 5125;
constexpr std::uint64_t kMostChunkBytes = 0xFFFFFFFFull - 64; // GLB lengths are 32-bit

std::size_t padded4(std::size_t bytes) {
    return (bytes + 3) & ~std::size_t{3};
}

// One primitive as the file holds it.
struct PrimitivePlan {
    const Primitive* source = nullptr;
    int material = -1;
    // uvs go into the file only for a material with a texture (nothing else reads them); a textured
    // material without uvs sent gets (0, 0) at every vertex, which glTF requires.
    bool writtenUvs = false;
    bool zeroUvs = false;
    WeldedPrimitive welded;
    std::size_t positionOffset = 0; // in the vec3 region
    std::size_t normalOffset = 0;   // in the vec3 region, when it has normals
    std::size_t uvOffset = 0;       // in the vec2 region, when it has uvs
    std::size_t indexOffset = 0;    // in the index region
    std::array<float, 3> low{};
    std::array<float, 3> high{};

    std::size_t vertices() const { return welded.vertexCorners.size(); }
    bool uvs() const { return writtenUvs; }
    std::size_t indexBytes() const { return welded.indices.size() * (welded.fitsShortIndices() ? 2 : 4); }
};

struct NodePlan {
    const Node* node = nullptr;
    std::size_t firstPrimitive = 0;
    std::size_t primitiveCount = 0;
};

class GlbPlan {
public:
    explicit GlbPlan(const SessionState& session) : session_(session) {
        planMaterials();
        planNodes();
    }

    // Empty when the file can be written; otherwise why not.
    std::string tooLarge() const {
        if (binaryLength() > kMostChunkBytes) {
            return "the scene is too large for one glTF binary file (" + std::to_string(binaryLength()) +
                   " bytes of geometry)";
        }
        return {};
    }

    std::string document() const;
    std::size_t binaryLength() const { return vec3Bytes_ + vec2Bytes_ + indexBytes_; }
    // Writes the binary chunk's content (without its padding) through `put(bytes, count)`.
    template <class Put> void writeBinary(Put&& put) const;

private:
    void planMaterials();
    void planNodes();
    void writeMaterials(JsonText& json) const;
    void writeNodesAndMeshes(JsonText& json) const;
    void writeAccessors(JsonText& json) const;
    std::optional<std::array<double, 4>> upAxisRotation() const;

    const SessionState& session_;
    std::vector<std::pair<const std::string*, const Material*>> materials_; // in the order first sent
    std::unordered_map<std::string, int> materialIndex_;
    std::vector<bool> materialTextured_;
    std::vector<NodePlan> nodes_; // in the order they were opened
    std::vector<PrimitivePlan> primitives_;
    std::size_t vec3Bytes_ = 0;
    std::size_t vec2Bytes_ = 0;
    std::size_t indexBytes_ = 0;
};

void GlbPlan::planMaterials() {
    for (const auto& [name, material] : session_.materials) {
        materials_.emplace_back(&name, &material);
    }
    std::sort(materials_.begin(), materials_.end(),
              [](const auto& a, const auto& b) { return a.second->order < b.second->order; });
    for (const auto& [name, material] : materials_) {
        materialIndex_[*name] = static_cast<int>(materialTextured_.size());
        materialTextured_.push_back(!material->document.textureFileName.empty());
    }
}

void GlbPlan::planNodes() {
    session_.nodes->forEach([&](const std::string&, const Node& node) { nodes_.push_back({&node}); });
    std::sort(nodes_.begin(), nodes_.end(),
              [](const NodePlan& a, const NodePlan& b) { return a.node->order < b.node->order; });
    for (NodePlan& node : nodes_) {
        node.firstPrimitive = primitives_.size();
        for (const Primitive& primitive : node.node->geometry.primitives) {
            if (primitive.cornerCount() == 0) {
                continue; // counted only (arrays not kept), or nothing drawable was sent
            }
            PrimitivePlan plan;
            plan.source = &primitive;
            if (const auto found = materialIndex_.find(primitive.material); found != materialIndex_.end()) {
                plan.material = found->second;
                plan.writtenUvs = materialTextured_[static_cast<std::size_t>(found->second)];
                plan.zeroUvs = plan.writtenUvs && !primitive.hasUvs;
            }
            plan.welded = weldCorners(primitive, plan.writtenUvs);
            plan.low.fill(std::numeric_limits<float>::max());
            plan.high.fill(std::numeric_limits<float>::lowest());
            for (const std::uint32_t corner : plan.welded.vertexCorners) {
                for (std::size_t axis = 0; axis < 3; ++axis) {
                    const float value = primitive.positions[std::size_t{corner} * 3 + axis];
                    plan.low[axis] = std::min(plan.low[axis], value);
                    plan.high[axis] = std::max(plan.high[axis], value);
                }
            }
            plan.positionOffset = vec3Bytes_;
            vec3Bytes_ += plan.vertices() * 12;
            if (primitive.hasNormals) {
                plan.normalOffset = vec3Bytes_;
                vec3Bytes_ += plan.vertices() * 12;
            }
            if (plan.uvs()) {
                plan.uvOffset = vec2Bytes_;
                vec2Bytes_ += plan.vertices() * 8;
            }
            plan.indexOffset = indexBytes_;
            indexBytes_ += padded4(plan.indexBytes());
            primitives_.push_back(std::move(plan));
        }
        node.primitiveCount = primitives_.size() - node.firstPrimitive;
    }
}

std::string GlbPlan::document() const {
    JsonText json;
    json.raw("{\"asset\":{\"version\":\"2.0\",\"generator\":\"Vexa Render client library stand-in\"}");
    writeMaterials(json);
    writeNodesAndMeshes(json);
    writeAccessors(json);
    json.raw("}");
    return std::move(json.text());
}

void GlbPlan::writeMaterials(JsonText& json) const {
    if (materials_.empty()) {
        return;
    }
    std::vector<std::string> images; // file names; materials sharing a file share the image
    json.raw(",\"materials\":[");
    for (std::size_t m = 0; m < materials_.size(); ++m) {
        const auto& [name, material] = materials_[m];
        const MaterialDocument& document = material->document;
        const double opacity = std::clamp(document.opacity, 0.0, 1.0);
        std::array<double, 3> color{1.0, 1.0, 1.0}; // a texture carries the colour
        if (document.textureFileName.empty() && document.diffuseColor) {
            color = *document.diffuseColor;
        }
        json.raw(m == 0 ? "{" : ",{").key("name").string(*name);
        json.raw(",\"doubleSided\":true"); // the host's faces are not consistently oriented
        json.raw(",\"pbrMetallicRoughness\":{").key("baseColorFactor");
        json.numbers(std::array<double, 4>{srgbToLinear(color[0]), srgbToLinear(color[1]),
                                           srgbToLinear(color[2]), opacity});
        json.raw(",").key("metallicFactor").number(std::clamp(document.metallic, 0.0, 1.0));
        json.raw(",").key("roughnessFactor").number(std::clamp(document.roughness, 0.0, 1.0));
        if (!document.textureFileName.empty()) {
            auto found = std::find(images.begin(), images.end(), document.textureFileName);
            if (found == images.end()) {
                found = images.insert(images.end(), document.textureFileName);
            }
            json.raw(",\"baseColorTexture\":{\"index\":")
                .integer(std::size_t(found - images.begin()))
                .raw("}");
        }
        json.raw("}");
        if (opacity < 1.0) {
            json.raw(",\"alphaMode\":\"BLEND\"");
        }
        json.raw("}");
    }
    json.raw("]");
    if (images.empty()) {
        return;
    }
    json.raw(",\"samplers\":[{\"magFilter\":9729,\"minFilter\":9987,\"wrapS\":10497,\"wrapT\":10497}]");
    json.raw(",\"textures\":[");
    for (std::size_t i = 0; i < images.size(); ++i) {
        json.raw(i == 0 ? "{" : ",{").raw("\"sampler\":0,\"source\":").integer(i).raw("}");
    }
    json.raw("],\"images\":[");
    for (std::size_t i = 0; i < images.size(); ++i) {
        // Where the package keeps its texture files.
        json.raw(i == 0 ? "{" : ",{").key("name").string(images[i]);
        json.raw(",").key("uri").string("textures/" + uriPathSegment(images[i])).raw("}");
    }
    json.raw("]");
}

// The renderer's nodes hang from one root node (written after them) that turns the scene's up axis into
// glTF's y up, so a z-up model stands upright in a viewer. Without scene settings, or with y up, the
// nodes are the scene's roots themselves. A hidden node stays in the file but out of the scene.
void GlbPlan::writeNodesAndMeshes(JsonText& json) const {
    std::vector<std::size_t> shown;
    std::size_t meshes = 0;
    if (!nodes_.empty()) {
        json.raw(",\"nodes\":[");
        for (std::size_t n = 0; n < nodes_.size(); ++n) {
            const Node& node = *nodes_[n].node;
            json.raw(n == 0 ? "{" : ",{").key("name").string(node.name);
            if (nodes_[n].primitiveCount > 0) {
                json.raw(",").key("mesh").integer(meshes++);
            }
            if (node.matrix != kIdentity) {
                // The renderer's row-major matrix with the translation in the last row has the memory
                // layout of glTF's column-major one.
                json.raw(",").key("matrix").numbers(node.matrix);
            }
            if (!node.id.empty() && node.id != node.name) {
                json.raw(",\"extras\":{").key("id").string(node.id).raw("}");
            }
            json.raw("}");
            if (node.visible) {
                shown.push_back(n);
            }
        }
    }
    const std::optional<std::array<double, 4>> rotation = upAxisRotation();
    if (rotation) {
        json.raw(nodes_.empty() ? ",\"nodes\":[" : ",");
        json.raw("{\"name\":\"Scene root\",").key("rotation").numbers(*rotation);
        if (!shown.empty()) {
            json.raw(",").key("children").integers(shown);
        }
        json.raw(",\"extras\":{").key("upAxis").integer(std::uint64_t(session_.sceneSettings->upAxis));
        json.raw("}}]");
    } else if (!nodes_.empty()) {
        json.raw("]");
    }
    json.raw(",\"scene\":0,\"scenes\":[{\"name\":\"Scene\"");
    if (rotation) {
        json.raw(",\"nodes\":[").integer(nodes_.size()).raw("]");
    } else if (!shown.empty()) {
        json.raw(",").key("nodes").integers(shown);
    }
    json.raw("}]");
    if (meshes == 0) {
        return;
    }
    // Accessors come four at most per primitive, in the primitives' order: position, normal, uv, indices.
    json.raw(",\"meshes\":[");
    std::size_t accessor = 0;
    bool firstMesh = true;
    for (const NodePlan& node : nodes_) {
        if (node.primitiveCount == 0) {
            continue;
        }
        json.raw(firstMesh ? "{" : ",{").key("name").string(node.node->name).raw(",\"primitives\":[");
        firstMesh = false;
        for (std::size_t p = 0; p < node.primitiveCount; ++p) {
            const PrimitivePlan& plan = primitives_[node.firstPrimitive + p];
            json.raw(p == 0 ? "{" : ",{").raw("\"attributes\":{\"POSITION\":").integer(accessor++);
            if (plan.source->hasNormals) {
                json.raw(",\"NORMAL\":").integer(accessor++);
            }
            if (plan.uvs()) {
                json.raw(",\"TEXCOORD_0\":").integer(accessor++);
            }
            json.raw("},\"indices\":").integer(accessor++);
            if (plan.material >= 0) {
                json.raw(",\"material\":").integer(std::uint64_t(plan.material));
            }
            json.raw(",\"mode\":4}");
        }
        json.raw("]}");
    }
    json.raw("]");
}

void GlbPlan::writeAccessors(JsonText& json) const {
    if (primitives_.empty()) {
        return;
    }
    // Three buffer views: vec3 data (positions and normals), vec2 data (uvs) and indices, each region
    // in the binary chunk in this order.
    const std::size_t vec3View = 0;
    const std::size_t vec2View = vec2Bytes_ > 0 ? 1 : 0;
    const std::size_t indexView = vec2Bytes_ > 0 ? 2 : 1;
    const auto vertexAccessor = [&](std::size_t view, std::size_t offset, std::size_t count,
                                    const char* type) {
        json.raw("{\"bufferView\":").integer(view).raw(",\"byteOffset\":").integer(offset);
        json.raw(",\"componentType\":").integer(kFloat).raw(",\"count\":").integer(count);
        json.raw(",\"type\":\"").raw(type).raw("\"");
    };
    json.raw(",\"accessors\":[");
    for (std::size_t p = 0; p < primitives_.size(); ++p) {
        const PrimitivePlan& plan = primitives_[p];
        json.raw(p == 0 ? "" : ",");
        vertexAccessor(vec3View, plan.positionOffset, plan.vertices(), "VEC3");
        json.raw(",").key("min").numbers(plan.low).raw(",").key("max").numbers(plan.high).raw("}");
        if (plan.source->hasNormals) {
            json.raw(",");
            vertexAccessor(vec3View, plan.normalOffset, plan.vertices(), "VEC3");
            json.raw("}");
        }
        if (plan.uvs()) {
            json.raw(",");
            vertexAccessor(vec2View, plan.uvOffset, plan.vertices(), "VEC2");
            json.raw("}");
        }
        json.raw(",{\"bufferView\":").integer(indexView).raw(",\"byteOffset\":").integer(plan.indexOffset);
        json.raw(",\"componentType\":")
            .integer(plan.welded.fitsShortIndices() ? kUnsignedShort : kUnsignedInt)
            .raw(",\"count\":")
            .integer(plan.welded.indices.size())
            .raw(",\"type\":\"SCALAR\"}");
    }
    json.raw("],\"bufferViews\":[");
    json.raw("{\"buffer\":0,\"byteOffset\":0,\"byteLength\":").integer(vec3Bytes_);
    json.raw(",\"byteStride\":12,\"target\":34962}");
    if (vec2Bytes_ > 0) {
        json.raw(",{\"buffer\":0,\"byteOffset\":")
            .integer(vec3Bytes_)
            .raw(",\"byteLength\":")
            .integer(vec2Bytes_);
        json.raw(",\"byteStride\":8,\"target\":34962}");
    }
    json.raw(",{\"buffer\":0,\"byteOffset\":").integer(vec3Bytes_ + vec2Bytes_);
    json.raw(",\"byteLength\":").integer(indexBytes_).raw(",\"target\":34963}");
    json.raw("],\"buffers\":[{\"byteLength\":").integer(binaryLength()).raw("}]");
}

template <class Put> void GlbPlan::writeBinary(Put&& put) const {
    for (const PrimitivePlan& plan : primitives_) {
        for (const std::uint32_t corner : plan.welded.vertexCorners) {
            put(plan.source->positions.data() + std::size_t{corner} * 3, 12);
        }
        if (plan.source->hasNormals) {
            for (const std::uint32_t corner : plan.welded.vertexCorners) {
                put(plan.source->normals.data() + std::size_t{corner} * 3, 12);
            }
        }
    }
    static constexpr std::array<float, 2> kZeroUv{0.0f, 0.0f};
    for (const PrimitivePlan& plan : primitives_) {
        if (plan.writtenUvs && !plan.zeroUvs) {
            for (const std::uint32_t corner : plan.welded.vertexCorners) {
                put(plan.source->uvs.data() + std::size_t{corner} * 2, 8);
            }
        } else if (plan.zeroUvs) {
            for (std::size_t v = 0; v < plan.vertices(); ++v) {
                put(kZeroUv.data(), 8);
            }
        }
    }
    static constexpr std::array<char, 4> kPadding{};
    for (const PrimitivePlan& plan : primitives_) {
        if (plan.welded.fitsShortIndices()) {
            for (const std::uint32_t index : plan.welded.indices) {
                const auto shortIndex = static_cast<std::uint16_t>(index);
                put(&shortIndex, 2);
            }
        } else {
            put(plan.welded.indices.data(), plan.welded.indices.size() * 4);
        }
        put(kPadding.data(), padded4(plan.indexBytes()) - plan.indexBytes());
    }
}

// The quaternion (x, y, z, w) that turns the session's up axis (1 x, 2 y, 3 z) into y; none for y up or a
// session without scene settings.
std::optional<std::array<double, 4>> GlbPlan::upAxisRotation() const {
    if (!session_.sceneSettings) {
        return std::nullopt;
    }
    const double half = std::sqrt(0.5);
    switch (session_.sceneSettings->upAxis) {
    case 1:
        return std::array<double, 4>{0.0, 0.0, half, half}; // +90 degrees about z: x up becomes y up
    case 3:
        return std::array<double, 4>{-half, 0.0, 0.0, half}; // -90 degrees about x: z up becomes y up
    default:
        return std::nullopt;
    }
}

void putWord(std::ostream& out, std::uint32_t value) {
    const std::array<char, 4> bytes{char(value & 0xFF), char((value >> 8) & 0xFF), char((value >> 16) & 0xFF),
                                    char((value >> 24) & 0xFF)};
    out.write(bytes.data(), 4);
}

// The GLB container: header, JSON chunk (padded with blanks), binary chunk (padded with zeros).
std::string writeGlb(const SessionState& session, std::ostream& out) {
    const GlbPlan plan(session);
    if (std::string error = plan.tooLarge(); !error.empty()) {
        return error;
    }
    std::string json = plan.document();
    json.resize(padded4(json.size()), ' ');
    const std::size_t binary = padded4(plan.binaryLength());
    const std::size_t total = 12 + 8 + json.size() + (binary > 0 ? 8 + binary : 0);
    if (total > 0xFFFFFFFFull) {
        return "the scene is too large for one glTF binary file (" + std::to_string(total) + " bytes)";
    }
    putWord(out, 0x46546C67); // "glTF"
    putWord(out, 2);
    putWord(out, static_cast<std::uint32_t>(total));
    putWord(out, static_cast<std::uint32_t>(json.size()));
    putWord(out, 0x4E4F534A); // "JSON"
    out.write(json.data(), static_cast<std::streamsize>(json.size()));
    json = {};
    if (binary == 0) {
        return {};
    }
    putWord(out, static_cast<std::uint32_t>(binary));
    putWord(out, 0x004E4942); // "BIN\0"
    // Little batches of corners gathered into one block before they reach the stream.
    std::vector<char> block;
    block.reserve(1 << 20);
    plan.writeBinary([&](const void* bytes, std::size_t count) {
        if (block.size() + count > block.capacity()) {
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
            block.clear();
        }
        if (count >= block.capacity()) {
            out.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(count));
            return;
        }
        const auto* from = static_cast<const char*>(bytes);
        block.insert(block.end(), from, from + count);
    });
    block.resize(block.size() + (binary - plan.binaryLength()), '\0');
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
    return {};
}

} // namespace

double srgbToLinear(double channel) {
    const double c = std::clamp(channel, 0.0, 1.0);
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

std::optional<std::string> sessionGlb(const SessionState& session) {
    std::ostringstream content;
    if (!writeGlb(session, content).empty() || !content) {
        return std::nullopt;
    }
    return std::move(content).str();
}

std::string writeSessionGlb(const SessionState& session, const std::filesystem::path& path) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) {
        return "cannot create \"" + sim::os::utf8Of(path) + "\"";
    }
    if (std::string error = writeGlb(session, file); !error.empty()) {
        file.close();
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        return error;
    }
    file.close();
    if (!file) {
        return "cannot write \"" + sim::os::utf8Of(path) + "\"";
    }
    return {};
}

} // namespace standin
