/*
 * Stores triangle lists one after another in shared arrays and replays them to another handler.
 * AddTriangles copies the caller's data and records where each list starts; sendTo turns those
 * starts back into pointers, which hold only until the buffer changes.
 */
#include "DirectLinker/NodeBuffer.hpp"

namespace renderlink {

void NodeBuffer::clear() {
    lists.clear();
    materials.clear();
    positions.clear();
    normals.clear();
    uvs.clear();
}

void NodeBuffer::AddTriangles(std::int32_t vertexCount, const char16_t* materialName,
                              const float* cornerPositions, const float* cornerNormals,
                              const float* cornerUvs) {
    const auto corners = static_cast<std::size_t>(vertexCount);
    // The starts must be read before anything is appended. After one list of 3 corners the next
    // offset is 9 / 3 = 3, giving float 9 in positions and 6 in uvs.
    lists.push_back({vertexCount, materials.size(), positions.size() / 3});
    if (materialName != nullptr) {
        materials += materialName;
    }
    materials += u'\0';
    positions.insert(positions.end(), cornerPositions, cornerPositions + corners * 3);
    normals.insert(normals.end(), cornerNormals, cornerNormals + corners * 3);
    uvs.insert(uvs.end(), cornerUvs, cornerUvs + corners * 2);
}

void NodeBuffer::sendTo(MeshUtil::MeshHandler& receiver) const {
    for (const TriangleList& list : lists) {
        receiver.AddTriangles(list.vertexCount, materials.c_str() + list.material,
                              positions.data() + list.offset * 3, normals.data() + list.offset * 3,
                              uvs.data() + list.offset * 2);
    }
}

} // namespace renderlink
