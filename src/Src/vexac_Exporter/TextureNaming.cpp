/*
 * Derives a PNG file name from a texture name and settles collisions within a folder. The registry
 * keeps two maps under one mutex: one answers repeated claims by the same texture, the other tells
 * which texture holds a file name. A new claim tries candidates until one is free, then records
 * the result in both.
 */
#include "vexac_Exporter/TextureNaming.hpp"

#include "util/platform.hpp"

#include <string>

namespace MeshUtil {

namespace {

constexpr bool isSeparator(char16_t c) {
    return c == u'\\' || c == u'/';
}

std::u16string decimal(std::int64_t value) {
    const std::string digits = std::to_string(value);
    // The digits and a minus sign are plain ASCII, so widening them one by one is a correct
    // conversion.
    return std::u16string(digits.begin(), digits.end());
}

std::u16string folderKey(const std::filesystem::path& folder) {
    std::u16string key = platform::foldFileNameCase(folder.lexically_normal().generic_u16string());
    // "Out/tex/" and "out/tex" get the same key; the size check keeps a root "/" from becoming
    // empty.
    while (key.size() > 1 && key.back() == u'/') {
        key.pop_back();
    }
    return key;
}

} // namespace

std::u16string textureStem(std::u16string_view textureName) {
    std::size_t start = 0;
    for (std::size_t i = textureName.size(); i > 0; --i) {
        if (isSeparator(textureName[i - 1])) {
            start = i;
            break;
        }
    }
    const std::u16string_view part = textureName.substr(start);
    if (part == u"." || part == u"..") {
        return std::u16string(part);
    }
    const std::size_t dot = part.rfind(u'.');
    // "wood.v2.jpg" gives "wood.v2", while ".png" stays whole.
    if (dot == std::u16string_view::npos || dot == 0) {
        return std::u16string(part);
    }
    return std::u16string(part.substr(0, dot));
}

std::u16string textureFileName(std::u16string_view stem, std::int32_t index) {
    if (stem.empty()) {
        return u"texture" + decimal(index) + u".png";
    }
    return std::u16string(stem) + u".png";
}

std::u16string TextureNameRegistry::claimFileName(const std::filesystem::path& folder,
                                                  std::u16string_view textureName, std::int32_t index) {
    const std::u16string stem = textureStem(textureName);
    const std::u16string plain = textureFileName(stem, index);
    const std::u16string folderPart = folderKey(folder);
    // A name without a stem says nothing about the image: each material's such texture is its own.
    std::u16string owner(textureName);
    if (stem.empty()) {
        // The NUL keeps the index apart from the name's own text.
        owner += u'\0';
        owner += decimal(index);
    }
    std::u16string textureKey = folderPart;
    textureKey += u'\0';
    textureKey += owner;

    // Held from the lookup to the last insert, so two threads cannot both take a candidate for
    // free.
    const std::lock_guard lock(claimsMutex);
    if (const auto known = fileByTexture.find(textureKey); known != fileByTexture.end()) {
        return known->second;
    }

    // The plain name's base ("wood" of wood.png, "texture7" of the fallback) carries the suffixes.
    const std::u16string base = plain.substr(0, plain.size() - 4);
    std::u16string candidate = plain;
    // With index 7, the candidates are wood.png, wood_7.png, wood_7_2.png, wood_7_3.png and so on.
    for (std::int64_t attempt = 0;; ++attempt) {
        if (attempt == 1) {
            candidate = base + u"_" + decimal(index) + u".png";
        } else if (attempt > 1) {
            candidate = base + u"_" + decimal(index) + u"_" + decimal(attempt) + u".png";
        }
        const std::u16string fileKey = folderPart + u"/" + platform::foldFileNameCase(candidate);
        // An existing entry keeps its owner, so a failed attempt changes nothing.
        const auto [holder, inserted] = ownerByFile.try_emplace(fileKey, owner);
        if (inserted || holder->second == owner) {
            fileByTexture.emplace(std::move(textureKey), candidate);
            return candidate;
        }
    }
}

void TextureNameRegistry::clear() {
    // Both maps go under one lock; a claim never sees just one of them emptied.
    const std::lock_guard lock(claimsMutex);
    ownerByFile.clear();
    fileByTexture.clear();
}

} // namespace MeshUtil
