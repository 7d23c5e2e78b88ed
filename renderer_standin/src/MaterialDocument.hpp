#pragma once
// The renderer's view of a material document: the few properties the stand-in turns into glTF.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace standin {

struct MaterialDocument {
    std::string name;
    double opacity = 1.0;
    std::optional<std::array<double, 3>> diffuseColor; // 0..1 per channel, as written (sRGB)
    double roughness = 0.5;
    double metallic = 0.0;
    std::string texturePath;     // DiffuseTexture/Filepath as sent
    std::string textureFileName; // its last component, "\\" and "/" both separating
    std::string error;           // why the document could not be read; empty when it could
};

// Reads the document (UTF-8 text; the add-on's declaration says utf-8 although it travels as UTF-16).
// Never throws: a malformed document yields the defaults with `error` set.
MaterialDocument parseMaterialDocument(std::string_view xml);
// "#RRGGBB" (case-insensitive) to 0..1 channels; nothing for any other form.
std::optional<std::array<double, 3>> parseHexColor(std::string_view text);
// The last component of a Windows or POSIX path.
std::string fileNameOf(std::string_view path);

} // namespace standin
