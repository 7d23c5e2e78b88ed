// The simulated host's own scene format: a JSON file that spells out the host's model exactly
// (docs/scene-format.md). This file reads the top level, the materials, cameras and project state;
// scene_json_elements.cpp reads the elements.

#include "InputChecks.hpp"
#include "scene_json_reader.hpp"
#include "sim/os/Utf8Path.hpp"

#include <set>
#include <stdexcept>
#include <string>
#include <utility>

namespace sim {

namespace {

using detail::JsonNode;
namespace Data = ModelerAPI::Data;

Data::Texture readTexture(const JsonNode& node, const std::filesystem::path& sceneFolder) {
    node.expectObject({"image", "pixels", "width", "height", "name", "size", "mirrorX", "mirrorY"});
    const auto image = node.find("image");
    const auto pixels = node.find("pixels");
    if (image.has_value() == pixels.has_value()) {
        node.fail("a texture needs exactly one of \"image\" (a file) and \"pixels\" (an inline pixel map)");
    }
    Data::Texture texture;
    if (image) {
        if (node.has("width") || node.has("height")) {
            node.fail("\"width\" and \"height\" belong to inline \"pixels\"; an image file has its own size");
        }
        const std::string given = image->string();
        const std::filesystem::path file = sceneFolder / os::pathFromUtf8(given);
        try {
            texture = detail::decodeImageFile(file);
        } catch (const std::runtime_error& e) {
            image->fail(e.what());
        }
        texture.name = GS::UniString(node.string("name", given));
    } else {
        const auto width = node.at("width").integer(0, 1 << 16);
        const auto height = node.at("height").integer(0, 1 << 16);
        const std::size_t count = pixels->arraySize();
        if (count != static_cast<std::size_t>(width * height)) {
            pixels->fail("expected " + std::to_string(width * height) + " pixels (width x height), found " +
                         std::to_string(count));
        }
        texture.pixelXSize = static_cast<std::int32_t>(width);
        texture.pixelYSize = static_cast<std::int32_t>(height);
        for (std::size_t i = 0; i < count; ++i) {
            const JsonNode pixel = (*pixels)[i];
            std::uint32_t argb = 0;
            if (pixel.isString()) {
                // Exactly eight hexadecimal digits: no sign, no blanks, no "0x".
                const std::string text = pixel.string();
                bool ok = text.size() == 9 && text[0] == '#';
                for (std::size_t k = 1; ok && k < text.size(); ++k) {
                    const char c = text[k];
                    const int digit = c >= '0' && c <= '9'   ? c - '0'
                                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                             : -1;
                    ok = digit >= 0;
                    argb = (argb << 4) | static_cast<std::uint32_t>(digit & 0xF);
                }
                if (!ok) {
                    pixel.fail("expected a pixel \"#AARRGGBB\" or a number 0xAARRGGBB, found " +
                               detail::jsonExcerpt(pixel.value()));
                }
            } else {
                argb = static_cast<std::uint32_t>(pixel.integer(0, 0xFFFFFFFFll));
            }
            texture.pixels.push_back(
                detail::packArgb(static_cast<std::uint8_t>(argb >> 24), static_cast<std::uint8_t>(argb >> 16),
                                 static_cast<std::uint8_t>(argb >> 8), static_cast<std::uint8_t>(argb)));
        }
        texture.name = GS::UniString(node.string("name", ""));
    }
    if (const auto size = node.find("size")) {
        const auto xy = size->vec2();
        texture.xSize = xy.u;
        texture.ySize = xy.v;
    }
    texture.mirroredX = node.boolean("mirrorX", false);
    texture.mirroredY = node.boolean("mirrorY", false);
    return texture;
}

// Only "name" is required. The index defaults to the material's 1-based position in the list, the
// same numbering the assimp import uses, and a missing "texture" leaves the material without one.
Data::Material readMaterial(const JsonNode& node, std::size_t position, const std::filesystem::path& folder) {
    node.expectObject({"name", "index", "type", "transparency", "surface", "emission", "specular",
                       "textureRotation", "textureRotationDeg", "texture"});
    Data::Material material;
    material.name = GS::UniString(node.at("name").string());
    material.attributeIndex = static_cast<std::int32_t>(
        node.integer("index", INT32_MIN, INT32_MAX, static_cast<std::int64_t>(position)));
    material.type = static_cast<std::int32_t>(node.integer("type", INT32_MIN, INT32_MAX, 0));
    material.transparency = node.number("transparency", 0.0);
    material.surfaceColor = node.color("surface", {0.8, 0.8, 0.8});
    material.emissionColor = node.color("emission", {0, 0, 0});
    material.specularReflection = node.number("specular", 0.0);
    material.textureRotationAngle = node.angle("textureRotation", 0.0);
    if (const auto texture = node.find("texture")) {
        material.texture = readTexture(*texture, folder);
    }
    return material;
}

// The keys are not checked here, because the camera fields share their object with "guid", "genId"
// and "unreadable"; loadJsonScene checks the whole object before calling this. A key added here
// must be added to that list too.
API_CameraType readCameraRecord(const JsonNode& node) {
    API_CameraType record;
    const auto eye = node.at("eye").vec3();
    const auto target = node.at("target").vec3();
    record.eyeX = eye.x;
    record.eyeY = eye.y;
    record.eyeZ = eye.z;
    record.targetX = target.x;
    record.targetY = target.y;
    record.targetZ = target.z;
    record.rollAngle = node.angle("roll", 0.0);
    record.viewCone = node.angle("viewCone", detail::DefaultFieldOfView);
    return record;
}

// Unlike a camera element's record, this object stands alone, so it checks its own keys. Its
// opening angle is called "fov" and not "viewCone", with the same default.
Modeler::Camera readViewCamera(const JsonNode& node) {
    node.expectObject({"eye", "target", "roll", "rollDeg", "fov", "fovDeg"});
    return Modeler::Camera(node.at("eye").vec3(), node.at("target").vec3(), node.angle("roll", 0.0),
                           node.angle("fov", detail::DefaultFieldOfView));
}

// The two texts are read first because the flags take their defaults from them. With only a
// "path", both flags are false; with only a "teamLocation", teamwork is true and untitled false;
// with neither, the project is untitled. A flag given in the file wins over these defaults, even
// where it contradicts the texts.
ProjectState readProject(const JsonNode& node) {
    node.expectObject({"untitled", "teamwork", "path", "teamLocation"});
    ProjectState project;
    project.filePath = node.string("path", "");
    project.teamLocation = node.string("teamLocation", "");
    project.teamwork = node.boolean("teamwork", !project.teamLocation.empty());
    project.untitled = node.boolean("untitled", project.filePath.empty() && project.teamLocation.empty());
    return project;
}

// A number is passed on as a raw code, checked only for its 32-bit range, so a scene can also use
// window kinds that have no name here. Names are compared exactly, in lower case. The function
// ends in fail, which therefore must not return.
API_WindowTypeID readWindow(const JsonNode& node) {
    if (node.isNumber()) {
        return static_cast<API_WindowTypeID>(node.integer(INT32_MIN, INT32_MAX));
    }
    const std::string name = node.string();
    if (name == "floorplan") {
        return APIWind_FloorPlanID;
    }
    if (name == "section") {
        return APIWind_SectionID;
    }
    if (name == "detail") {
        return APIWind_DetailID;
    }
    if (name == "3d") {
        return APIWind_3DModelID;
    }
    if (name == "layout") {
        return APIWind_LayoutID;
    }
    node.fail("unknown window kind \"" + name +
              "\" (known: floorplan, section, detail, 3d, layout, or a code)");
}

} // namespace

namespace detail {

// Used both during the parse and afterwards from the document. A missing list is not an error and
// gives no materials.
std::vector<Data::Material> readMaterials(const std::optional<JsonNode>& list,
                                          const std::filesystem::path& sceneFolder) {
    std::vector<Data::Material> materials;
    if (!list) {
        return materials;
    }
    for (std::size_t i = 0; i < list->arraySize(); ++i) {
        materials.push_back(readMaterial((*list)[i], i + 1, sceneFolder));
    }
    return materials;
}

} // namespace detail

namespace {

// Elements refer to materials by 1-based position, so the third material is entered with 3. The
// catalogue has to be built from the finished list; materials added later would be unknown to it.
detail::MaterialCatalogue catalogueOf(const std::vector<Data::Material>& materials) {
    detail::MaterialCatalogue catalogue;
    catalogue.count = materials.size();
    for (std::size_t i = 0; i < materials.size(); ++i) {
        catalogue.positionsByName.emplace(materials[i].name.ToUtf8(), static_cast<std::int32_t>(i + 1));
    }
    return catalogue;
}

// Used twice: for each key while parsing, and for the finished root object. A new top-level
// section needs its key here, or scenes that use it are refused.
const std::initializer_list<std::string_view> kTopLevelKeys{"version",    "materials", "elements", "cameras",
                                                            "viewCamera", "project",   "window"};

// Reads the scene's materials and elements while the file is parsed. An element is turned into the
// host's model as soon as its text ends, and its JSON is left out of the document: a building of
// 100,000 elements would otherwise hold its whole JSON tree next to the model. That needs the materials
// first, which the file has before its elements when written by hand or by the generators; in a file
// with the elements first, they are read after the parse from the document.
class StreamedSceneReader {
public:
    // `fileName` names the file in messages, `guidSeed` (its name without the folder) seeds the GUIDs of
    // elements that have none; both in UTF-8.
    StreamedSceneReader(const std::string& fileName, std::string guidSeed,
                        const std::filesystem::path& folder)
        : fileName_(fileName), guidSeed_(std::move(guidSeed)), folder_(folder) {}

    bool onEvent(int depth, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
        using Event = nlohmann::json::parse_event_t;
        if (depth == 1 && event == Event::key) {
            // Only the top-level object has keys at this depth.
            topKey_ = parsed.get<std::string>();
            checkTopLevelKey();
        } else if (depth == 1 && event == Event::value && topKey_ == "version") {
            checkVersion(detail::JsonNode(parsed, "/version", fileName_));
        } else if (depth == 1 && event == Event::array_start && topKey_ == "elements" && materials_) {
            catalogue_ = catalogueOf(*materials_);
            elements_.emplace(catalogue_, guidSeed_);
        } else if (depth == 1 && event == Event::array_end && topKey_ == "materials") {
            materials_ = detail::readMaterials(detail::JsonNode(parsed, "/materials", fileName_), folder_);
        } else if (depth == 2 && topKey_ == "elements" && elements_ &&
                   (event == Event::object_end || event == Event::array_end || event == Event::value)) {
            // An element ends (or a value that is not one, which the element reader refuses).
            const std::string pointer = "/elements/" + std::to_string(elements_->elements.size());
            elements_->read(detail::JsonNode(parsed, pointer, fileName_));
            return false; // read: its JSON is not needed any more
        }
        return true;
    }

    // Static because it needs no reader state and runs both during the parse and on the finished
    // document. A scene without a version is accepted, since nothing calls this then.
    static void checkVersion(const detail::JsonNode& version) {
        if (version.integer(0, INT32_MAX) != 1) {
            version.fail("unsupported scene format version " + detail::jsonExcerpt(version.value()) +
                         " (this host reads 1)");
        }
    }

    // Materials and elements read while parsing, or from the document where they were not.
    std::vector<Data::Material> takeMaterials(const detail::JsonNode& root) {
        return materials_ ? std::move(*materials_) : detail::readMaterials(root.find("materials"), folder_);
    }
    std::vector<Data::Element> takeElements(const detail::JsonNode& root,
                                            const std::vector<Data::Material>& materials) {
        if (elements_) {
            return std::move(elements_->elements);
        }
        catalogue_ = catalogueOf(materials);
        return detail::readElements(root.find("elements"), catalogue_, guidSeed_);
    }

private:
    // A key the format does not know, or one given twice, is refused as soon as it is read: elements read
    // on the way would not tell which of two "materials" lists they were read with.
    void checkTopLevelKey() {
        // A JSON object keeps one value per key, so a repetition could not be seen in the finished
        // document; this separate record makes it visible. The lookup has to come before the
        // insertion, or each key would be found as its own duplicate.
        const detail::JsonNode keys(keysSoFar_, "", fileName_);
        if (keys.has(topKey_)) {
            keys.fail("the key " + detail::jsonExcerpt(nlohmann::json(topKey_)) + " is given twice");
        }
        keysSoFar_[topKey_] = nullptr;
        keys.expectObject(kTopLevelKeys);
    }

    const std::string& fileName_;
    std::string guidSeed_;
    std::filesystem::path folder_;
    nlohmann::json keysSoFar_ = nlohmann::json::object(); // the top-level keys read, with null values
    std::string topKey_;
    // Empty means "not read yet", which differs from an empty list: a scene with "materials": []
    // still streams its elements.
    std::optional<std::vector<Data::Material>> materials_;
    // A member and not a local, because it is filled at the start of the elements array and has to
    // last over the many later events that read single elements.
    detail::MaterialCatalogue catalogue_;
    // Set only when streaming has begun, and so also the sign by which takeElements tells the two
    // ways apart.
    std::optional<detail::ElementList> elements_;
};

} // namespace

Scene loadJsonScene(const std::filesystem::path& file) {
    const std::string fileName = os::utf8Of(file);
    // The document takes several times the file's size in memory, the model more.
    const std::string text = detail::readRegularFile(file, detail::sceneMemoryLimit() / 16, "scene file");
    StreamedSceneReader reader(fileName, os::utf8Of(file.filename()), file.parent_path());
    // Comments are welcome in hand-written scenes.
    const nlohmann::json document = detail::parseJsonDocument(
        text, fileName, true,
        [&reader](int depth, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
            return reader.onEvent(depth, event, parsed);
        });
    const JsonNode root(document, "", fileName);
    root.expectObject(kTopLevelKeys);
    if (const auto version = root.find("version")) {
        StreamedSceneReader::checkVersion(*version);
    }

    Scene scene;
    scene.model.materials = reader.takeMaterials(root);
    scene.model.elements = reader.takeElements(root, scene.model.materials);

    std::set<GS::Guid> guids;
    for (const auto& element : scene.model.elements) {
        guids.insert(element.guid);
    }
    if (const auto cameras = root.find("cameras")) {
        for (std::size_t i = 0; i < cameras->arraySize(); ++i) {
            const JsonNode node = (*cameras)[i];
            node.expectObject({"guid", "genId", "eye", "target", "roll", "rollDeg", "viewCone", "viewConeDeg",
                               "unreadable"});
            CameraElement camera;
            const JsonNode guidNode = node.at("guid");
            const auto guid = detail::parseGuidText(guidNode.string());
            if (!guid) {
                guidNode.fail("malformed GUID " + detail::jsonExcerpt(guidNode.value()));
            }
            if (guid->IsNull()) {
                guidNode.fail("the null GUID names no element");
            }
            if (!guids.insert(*guid).second) {
                guidNode.fail("GUID " + guidNode.string() + " is already used by another element");
            }
            camera.guid = *guid;
            camera.genId = static_cast<std::uint32_t>(node.integer("genId", 0, UINT32_MAX, 1));
            camera.record = readCameraRecord(node);
            camera.unreadable = node.boolean("unreadable", false);
            scene.cameras.push_back(camera);
        }
    }
    const auto view = root.find("viewCamera");
    scene.viewCamera = view ? readViewCamera(*view) : detail::framingCamera(scene.model);
    if (const auto project = root.find("project")) {
        scene.project = readProject(*project);
    }
    if (const auto window = root.find("window")) {
        scene.window = readWindow(*window);
    }
    // Finite values can still give infinite ones (an angle of 1e308 degrees).
    detail::checkFiniteScene(scene, file);
    return scene;
}

} // namespace sim
