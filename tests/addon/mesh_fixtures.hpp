#pragma once
// Hand-made host models and a receiver that records what mesh building hands it.

#include "vexac_Exporter/MeshHandler.hpp"

#include "ModelerAPI.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace mesh_test {

namespace Data = ModelerAPI::Data;

// One AddTriangles call as received.
struct TriangleCall {
    std::int32_t vertexCount = 0;
    std::u16string materialName;
    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<float> uvs;
};

// Keeps copies of everything it is handed; sends nothing anywhere.
class RecordingHandler : public MeshUtil::MeshHandler {
public:
    MeshUtil::MaterialDataPtr FindMaterial(std::int64_t key) const override {
        const auto found = materials.find(key);
        return found == materials.end() ? nullptr : found->second;
    }
    void RegisterMaterial(std::int64_t key, MeshUtil::MaterialDataPtr material) override {
        materials.try_emplace(key, std::move(material));
    }
    void AddTriangles(std::int32_t vertexCount, const char16_t* materialName, const float* positions,
                      const float* normals, const float* uvs) override {
        const auto n = static_cast<std::size_t>(vertexCount);
        calls.push_back(
            TriangleCall{vertexCount, materialName, std::vector<float>(positions, positions + 3 * n),
                         std::vector<float>(normals, normals + 3 * n), std::vector<float>(uvs, uvs + 2 * n)});
    }
    std::filesystem::path GetTextureFolder() const override { return {}; }

    std::vector<TriangleCall> calls;
    std::map<std::int64_t, MeshUtil::MaterialDataPtr> materials;
};

// A convex polygon over 1-based body vertex indices; vertex i gets the normal (i, 0, 0) unless given.
inline Data::ConvexPolygon convex(std::vector<std::int32_t> indices) {
    Data::ConvexPolygon result;
    for (const std::int32_t index : indices) {
        result.normals.push_back({static_cast<double>(index), 0, 0});
    }
    result.vertexIndices = std::move(indices);
    return result;
}

inline Data::Polygon polygon(std::vector<Data::ConvexPolygon> convexPolygons,
                             std::int32_t materialPosition = 1, bool invisible = false) {
    Data::Polygon result;
    result.convexPolygons = std::move(convexPolygons);
    result.materialPosition = materialPosition;
    result.invisible = invisible;
    return result;
}

// A body of `count` vertices: vertex i at (i, 10 i, 100 i) with texture coordinate (i / 8, i / 16).
inline Data::MeshBody numberedBody(std::int32_t count, std::vector<Data::Polygon> polygons) {
    Data::MeshBody body;
    for (std::int32_t i = 1; i <= count; ++i) {
        body.vertices.push_back({double(i), 10.0 * i, 100.0 * i});
        body.textureCoordinates.push_back(ModelerAPI::TextureCoordinate{i / 8.0, i / 16.0});
    }
    body.polygons = std::move(polygons);
    return body;
}

inline Data::Material namedMaterial(std::int32_t attributeIndex, std::string name) {
    Data::Material material;
    material.attributeIndex = attributeIndex;
    material.name = GS::UniString(name);
    return material;
}

// A model holding one element with the given bodies and the materials, ready to read.
struct BodyModel {
    std::shared_ptr<Data::Model> data = std::make_shared<Data::Model>();
    ModelerAPI::Model model;

    explicit BodyModel(std::vector<Data::MeshBody> bodies,
                       std::vector<Data::Material> materials = {namedMaterial(1, "Brick")}) {
        Data::Element element;
        element.guid = GS::Guid(std::string_view("11111111-2222-3333-4444-555555555555"));
        element.bodies = std::move(bodies);
        data->elements.push_back(std::move(element));
        data->materials = std::move(materials);
        model.Attach(data);
    }

    ModelerAPI::MeshBody body(std::int32_t index = 1) const {
        ModelerAPI::Element element;
        model.GetElement(1, &element);
        ModelerAPI::MeshBody meshBody;
        element.GetMeshBody(index, &meshBody);
        return meshBody;
    }
};

} // namespace mesh_test
