// The simulated host's JSON scene reader: any file is either refused with a std::runtime_error naming
// the file, or loaded into a model the host can serve: unique element and camera GUIDs, indices and
// material positions within their lists, one normal per corner, pixel maps of their stated size and
// finite coordinates.

#include "fuzz_support.hpp"
#include "sim/Scene.hpp"

#include <cmath>
#include <set>
#include <stdexcept>

namespace {

namespace Data = ModelerAPI::Data;

// isfinite is false for NaN as well as for both infinities, so one test per coordinate is enough.
bool finite(const ModelerAPI::Vertex& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Checks one body against its own vertex list and the scene-wide material list, whose length the
// caller passes in. The first broken rule ends the process, so later checks may rely on earlier
// ones.
void checkBody(const Data::MeshBody& body, std::size_t materialCount, const std::string& where) {
    // Signed, so that the 32-bit indices below are compared without turning a negative one into a
    // huge unsigned number.
    const auto vertexCount = static_cast<std::int64_t>(body.vertices.size());
    for (const auto& vertex : body.vertices) {
        FUZZ_CHECK(finite(vertex), where + ": a vertex is not finite");
    }
    // An empty list means the body has no coordinates of this kind; a partly filled one is
    // refused.
    FUZZ_CHECK(body.textureCoordinates.empty() || body.textureCoordinates.size() == body.vertices.size(),
               where + ": texture coordinates are not one per vertex");
    for (const Data::Polygon& polygon : body.polygons) {
        // The count itself is allowed: with 3 materials, 0 to 3 pass and 4 fails, and 0 passes
        // even when the list is empty. The sign is tested before the cast, which would wrap a
        // negative position.
        FUZZ_CHECK(polygon.materialPosition >= 0 &&
                       static_cast<std::size_t>(polygon.materialPosition) <= materialCount,
                   where + ": material position " + std::to_string(polygon.materialPosition) + " of " +
                       std::to_string(materialCount));
        FUZZ_CHECK(!polygon.convexPolygons.empty(), where + ": a polygon without convex polygons");
        for (const Data::ConvexPolygon& convex : polygon.convexPolygons) {
            // Needed apart from the next check, which an empty polygon without normals would pass
            // as 0 == 0.
            FUZZ_CHECK(!convex.vertexIndices.empty(), where + ": an empty convex polygon");
            FUZZ_CHECK(convex.normals.size() == convex.vertexIndices.size(),
                       where + ": normals not one per corner");
            for (const std::int32_t index : convex.vertexIndices) {
                // Indices count from 1: with 8 vertices, 1 and 8 pass while 0 and 9 fail. A body
                // without vertices therefore cannot hold a convex polygon.
                FUZZ_CHECK(index >= 1 && index <= vertexCount, where + ": vertex index " +
                                                                   std::to_string(index) + " of " +
                                                                   std::to_string(vertexCount));
            }
            for (const auto& normal : convex.normals) {
                FUZZ_CHECK(finite(normal), where + ": a normal is not finite");
            }
        }
        // These coordinates are keyed by vertex index, so the keys must keep the same 1-based
        // range as the corners.
        for (const auto& [index, uv] : polygon.textureCoordinates) {
            FUZZ_CHECK(index >= 1 && index <= vertexCount, where + ": texture coordinate of vertex " +
                                                               std::to_string(index) + " of " +
                                                               std::to_string(vertexCount));
            FUZZ_CHECK(std::isfinite(uv.u) && std::isfinite(uv.v),
                       where + ": a texture coordinate is not finite");
        }
    }
}

void checkScene(const sim::Scene& scene, const std::string& content) {
    const std::string where = "scene " + fuzz::quoted(content);
    for (const Data::Material& material : scene.model.materials) {
        if (material.texture) {
            const Data::Texture& texture = *material.texture;
            // Signs come first because two negative sizes could otherwise pass: -1 by -1 wraps to
            // a product of 1. Each side is cast before multiplying, so the product is not computed
            // in a narrower signed type. A side of 0 requires an empty pixel list.
            FUZZ_CHECK(texture.pixelXSize >= 0 && texture.pixelYSize >= 0 &&
                           texture.pixels.size() == static_cast<std::size_t>(texture.pixelXSize) *
                                                        static_cast<std::size_t>(texture.pixelYSize),
                       where + ": a pixel map of another size than it states");
        }
    }
    // One set serves elements and cameras, so a camera that repeats an element's GUID is caught
    // too.
    std::set<GS::Guid> guids;
    for (const Data::Element& element : scene.model.elements) {
        FUZZ_CHECK(!element.guid.IsNull(), where + ": an element with the null GUID");
        // The insert does the recording as well as the test; FUZZ_CHECK evaluates its condition
        // once, and second is false for a GUID already present.
        FUZZ_CHECK(guids.insert(element.guid).second, where + ": two elements with one GUID");
        for (const Data::MeshBody& body : element.bodies) {
            checkBody(body, scene.model.materials.size(), where);
        }
        for (const Data::Light& light : element.lights) {
            FUZZ_CHECK(finite(light.position) && finite(light.direction) && finite(light.upVector),
                       where + ": a light is not finite");
        }
    }
    for (const sim::CameraElement& camera : scene.cameras) {
        FUZZ_CHECK(!camera.guid.IsNull(), where + ": a camera with the null GUID");
        FUZZ_CHECK(guids.insert(camera.guid).second, where + ": a camera's GUID is used twice");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string content(fuzz::asText(data, size));
    const std::filesystem::path file = fuzz::scratchFolder() / "scene.json";
    fuzz::writeFile(file, content);
    try {
        // Loading and checking share the try block, yet a failed check cannot be taken for a
        // refusal, since it aborts instead of throwing. An exception not derived from
        // std::runtime_error, such as std::out_of_range, is not caught here and ends the run.
        checkScene(sim::loadJsonScene(file), content);
    } catch (const std::runtime_error& e) {
        const std::string message = e.what();
        FUZZ_CHECK(message.find(file.string()) != std::string::npos,
                   "the message " + fuzz::quoted(message) + " does not name the scene file");
    }
    return 0;
}
