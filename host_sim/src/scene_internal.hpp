#pragma once
// Pieces shared by the simulated host's scene loaders (its own JSON format and the assimp import).

#include "sim/Scene.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct aiScene;

namespace sim::detail {

// Light type codes of the simulated host. Spot and point are the codes the add-on tests for; area
// lights carry a code of their own that the add-on reads as "other".
inline constexpr std::int32_t LightTypeSpot = 9300;
inline constexpr std::int32_t LightTypePoint = 9400;
inline constexpr std::int32_t LightTypeArea = 9500;

inline constexpr double DefaultFieldOfView = 1.0471975511965976; // 60 degrees

// A GUID derived from a name: the same name gives the same GUID in every run (version 8, RFC 9562
// variant bits), so imported elements keep their identity when a file is loaded again.
GS::Guid nameBasedGuid(std::string_view name);

// Parses "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" (hexadecimal, any case, optional braces); nullopt when
// the text is malformed. Unlike the host's own parser this tells a malformed text from the null GUID.
std::optional<GS::Guid> parseGuidText(std::string_view text);

// Upper-case text form of a GUID, for messages.
std::string guidText(const GS::Guid& guid);

// One 32-bit ARGB pixel laid out in memory as the bytes A, R, G, B.
std::uint32_t packArgb(std::uint8_t a, std::uint8_t r, std::uint8_t g, std::uint8_t b);

// Decodes an image (any format stb_image reads) into the host's texture pixel map; `name`, sizes and
// mirroring stay at their defaults. Throws std::runtime_error naming `what` when decoding fails.
ModelerAPI::Data::Texture decodeImageMemory(const unsigned char* bytes, std::size_t size,
                                            const std::string& what);
ModelerAPI::Data::Texture decodeImageFile(const std::filesystem::path& file);

// A camera that looks at the whole model from the south-west and above (60 degree view); the default
// camera when there is no geometry.
Modeler::Camera framingCamera(const ModelerAPI::Data::Model& model);

// The materials of an assimp scene, in the scene's order (position i + 1 is the scene's material i).
std::vector<ModelerAPI::Data::Material> importAssimpMaterials(const aiScene& scene,
                                                              const std::filesystem::path& modelFile);

} // namespace sim::detail
