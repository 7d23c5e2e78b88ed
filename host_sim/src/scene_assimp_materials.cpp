// Materials and textures of scenes imported through assimp.

#include "scene_internal.hpp"
#include "sim/os/Utf8Path.hpp"

#include <assimp/material.h>
#include <assimp/scene.h>
#include <assimp/texture.h>

#include <algorithm>
#include <cctype>
#include <iostream>
#include <stdexcept>

namespace sim::detail {

namespace {

namespace Data = ModelerAPI::Data;

double clamp01(double v) {
    return std::clamp(v, 0.0, 1.0);
}

// The three key parameters take the expansion of an AI_MATKEY_ macro, which supplies name, type
// and index together. An absent property comes back as nullopt rather than black, so
// convertMaterial can tell "not given" from a real black and choose its own fallback.
std::optional<aiColor3D> colour(const aiMaterial& material, const char* key, unsigned type, unsigned index) {
    aiColor3D c;
    if (material.Get(key, type, index, c) == aiReturn_SUCCESS) {
        return c;
    }
    return std::nullopt;
}

std::optional<float> scalar(const aiMaterial& material, const char* key, unsigned type, unsigned index) {
    float v = 0;
    if (material.Get(key, type, index, v) == aiReturn_SUCCESS) {
        return v;
    }
    return std::nullopt;
}

// Handles both forms assimp uses for embedded data. A height of zero means an encoded file whose
// byte count sits in mWidth, so it goes through the image decoder, which throws std::runtime_error
// on bad data. Otherwise pcData holds mWidth x mHeight raw texels. The name is left for
// diffuseTexture to set.
Data::Texture embeddedTexture(const aiTexture& embedded, const std::string& what) {
    if (embedded.mHeight == 0) { // a compressed image file held in memory, mWidth bytes long
        return decodeImageMemory(reinterpret_cast<const unsigned char*>(embedded.pcData), embedded.mWidth,
                                 what);
    }
    Data::Texture texture;
    texture.pixelXSize = static_cast<std::int32_t>(embedded.mWidth);
    texture.pixelYSize = static_cast<std::int32_t>(embedded.mHeight);
    // One factor is widened before multiplying, so the product is formed in std::size_t and not in
    // the 32-bit unsigned type of the two fields.
    const std::size_t count = static_cast<std::size_t>(embedded.mWidth) * embedded.mHeight;
    texture.pixels.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const aiTexel& t = embedded.pcData[i];
        texture.pixels.push_back(packArgb(t.a, t.r, t.g, t.b));
    }
    return texture;
}

std::string lowerAscii(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The entry of `folder` named `name`: the exact name when it exists, else the one that differs only in
// letter case (the first in name order, should there be several), as a Windows host finds its files.
std::optional<std::filesystem::path> entryAnyCase(const std::filesystem::path& folder,
                                                  const std::filesystem::path& name) {
    std::error_code ec;
    if (std::filesystem::exists(folder / name, ec)) {
        return folder / name;
    }
    const std::string wanted = lowerAscii(os::utf8Of(name));
    std::optional<std::filesystem::path> found;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::filesystem::path entry = it->path().filename();
        if (lowerAscii(os::utf8Of(entry)) == wanted && (!found || entry < found->filename())) {
            found = it->path();
        }
    }
    return found;
}

// The regular file `relative` under `base`, each of its folders and its file name matched as entryAnyCase
// does.
std::optional<std::filesystem::path> fileAnyCase(const std::filesystem::path& base,
                                                 const std::filesystem::path& relative) {
    std::filesystem::path at = base;
    for (const std::filesystem::path& part : relative) {
        if (part.empty() || part == ".") {
            continue;
        }
        if (part == "..") {
            at /= part;
            continue;
        }
        const auto entry = entryAnyCase(at, part);
        if (!entry) {
            return std::nullopt;
        }
        at = *entry;
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(at, ec)) {
        return std::nullopt;
    }
    return at;
}

// Texture files are looked up where the model says, relative to the model's folder, and then by file
// name alone next to the model (exporters often write absolute paths of the author's machine). Models
// written on Windows name their files in any letter case: a name that differs from the file's only in
// case finds it, as it does on the host's file system.
std::optional<std::filesystem::path> findTextureFile(const std::string& reference,
                                                     const std::filesystem::path& modelFolder) {
    // assimp gives the model's names in UTF-8.
    std::string portable = reference;
    std::replace(portable.begin(), portable.end(), '\\', '/');
    const std::filesystem::path given = os::pathFromUtf8(portable);
    if (auto found = given.is_absolute() ? fileAnyCase(given.root_path(), given.relative_path())
                                         : fileAnyCase(modelFolder, given)) {
        return found;
    }
    return fileAnyCase(modelFolder, given.filename());
}

std::optional<Data::Texture> diffuseTexture(const aiScene& scene, const aiMaterial& material,
                                            const std::filesystem::path& modelFile) {
    aiString reference;
    aiTextureType type = aiTextureType_DIFFUSE;
    if (material.GetTexture(type, 0, &reference) != aiReturn_SUCCESS) {
        type = aiTextureType_BASE_COLOR;
        if (material.GetTexture(type, 0, &reference) != aiReturn_SUCCESS) {
            return std::nullopt;
        }
    }
    const std::string name = reference.C_Str();
    Data::Texture texture;
    try {
        if (const aiTexture* embedded = scene.GetEmbeddedTexture(reference.C_Str())) {
            texture = embeddedTexture(*embedded, os::utf8Of(modelFile) + ": embedded texture " + name);
            texture.name = GS::UniString(embedded->mFilename.length > 0 ? embedded->mFilename.C_Str() : name);
        } else if (const auto file = findTextureFile(name, modelFile.parent_path())) {
            texture = decodeImageFile(*file);
            texture.name = GS::UniString(name);
        } else {
            throw std::runtime_error("texture file " + name + " not found next to " + os::utf8Of(modelFile));
        }
    } catch (const std::runtime_error& e) {
        // A model whose texture is missing still imports, as a host would open it: without the texture.
        std::cerr << "warning: " << e.what() << '\n';
        return std::nullopt;
    }
    aiUVTransform transform;
    if (material.Get(AI_MATKEY_UVTRANSFORM(type, 0), transform) == aiReturn_SUCCESS) {
        // A texture repeated n times per unit covers 1/n units.
        if (transform.mScaling.x != 0) {
            texture.xSize = 1.0 / transform.mScaling.x;
        }
        if (transform.mScaling.y != 0) {
            texture.ySize = 1.0 / transform.mScaling.y;
        }
    }
    return texture;
}

Data::Material convertMaterial(const aiScene& scene, const aiMaterial& source, std::size_t position,
                               const std::filesystem::path& modelFile) {
    Data::Material material;
    material.attributeIndex = static_cast<std::int32_t>(position);
    aiString name;
    // An empty name is treated like a missing one, so the material at position 3 becomes "Material
    // 3".
    material.name = GS::UniString(source.Get(AI_MATKEY_NAME, name) == aiReturn_SUCCESS && name.length > 0
                                      ? std::string(name.C_Str())
                                      : "Material " + std::to_string(position));
    // The fallbacks run from the diffuse colour to the base colour to a light grey of 0.8. The
    // alpha of the base colour is dropped here; transparency comes from the opacity property
    // alone.
    auto diffuse = colour(source, AI_MATKEY_COLOR_DIFFUSE);
    if (!diffuse) {
        aiColor4D base;
        if (source.Get(AI_MATKEY_BASE_COLOR, base) == aiReturn_SUCCESS) {
            diffuse = aiColor3D(base.r, base.g, base.b);
        }
    }
    const aiColor3D surface = diffuse.value_or(aiColor3D(0.8f, 0.8f, 0.8f));
    material.surfaceColor = {surface.r, surface.g, surface.b};
    // Opacity and transparency are complements: an opacity of 0.25 gives 0.75. Without the
    // property the opacity counts as 1, so the material is opaque. The clamp keeps opacities
    // outside 0 to 1 from leaving the range.
    material.transparency = clamp01(1.0 - scalar(source, AI_MATKEY_OPACITY).value_or(1.0f));
    const aiColor3D emissive = colour(source, AI_MATKEY_COLOR_EMISSIVE).value_or(aiColor3D(0, 0, 0));
    material.emissionColor = {emissive.r, emissive.g, emissive.b};
    // The host has one specular value: the specular colour's mean, scaled by the strength when given.
    const auto specular = colour(source, AI_MATKEY_COLOR_SPECULAR);
    const auto strength = scalar(source, AI_MATKEY_SHININESS_STRENGTH);
    // A specular colour of (0.9, 0.6, 0.3) with strength 0.5 gives 0.6 * 0.5 = 0.3. A strength
    // without a colour is used as the value itself, and with neither the field keeps its default.
    if (specular) {
        material.specularReflection =
            clamp01((specular->r + specular->g + specular->b) / 3.0 * strength.value_or(1.0f));
    } else if (strength) {
        material.specularReflection = clamp01(*strength);
    }
    material.texture = diffuseTexture(scene, source, modelFile);
    aiUVTransform transform;
    // The rotation is a field of the material and not of the texture, so it is set here, apart
    // from the scaling. It is read only when a texture was really loaded; otherwise the angle
    // keeps its default.
    if (material.texture &&
        (source.Get(AI_MATKEY_UVTRANSFORM(aiTextureType_DIFFUSE, 0), transform) == aiReturn_SUCCESS ||
         source.Get(AI_MATKEY_UVTRANSFORM(aiTextureType_BASE_COLOR, 0), transform) == aiReturn_SUCCESS)) {
        material.textureRotationAngle = transform.mRotation;
    }
    return material;
}

} // namespace

// Each scene material yields exactly one entry, even when its texture could not be loaded.
// Skipping one would shift the positions of all that follow and break the link from a mesh's
// material index to its material.
std::vector<Data::Material> importAssimpMaterials(const aiScene& scene,
                                                  const std::filesystem::path& modelFile) {
    std::vector<Data::Material> materials;
    for (unsigned i = 0; i < scene.mNumMaterials; ++i) {
        materials.push_back(convertMaterial(scene, *scene.mMaterials[i], i + 1, modelFile));
    }
    return materials;
}

} // namespace sim::detail
