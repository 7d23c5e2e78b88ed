#pragma once
// Guards for what users hand the simulated host (scene files, images, scripts, the transcript path):
// files must be regular files of a sensible size, JSON is parsed with a depth limit and quoted in
// messages as a short excerpt, and a loaded model must have finite coordinates and fit in memory.

#include "sim/Scene.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <string_view>

struct aiScene;

namespace sim::detail {

// Size caps of the files the host reads whole.
inline constexpr std::uintmax_t kMaxImageFileBytes = 256u << 20;
inline constexpr std::uintmax_t kMaxScriptBytes = 16u << 20;
inline constexpr std::uint64_t kMaxImagePixels = std::uint64_t{1} << 26; // 8192 x 8192
// Nesting deeper than any scene needs; deeper documents are refused while they are parsed.
inline constexpr int kMaxJsonDepth = 64;

// Throws std::runtime_error "`what` FILE: ..." unless `file` names a regular file (a directory, FIFO or
// device is refused by name).
void requireRegularFile(const std::filesystem::path& file, std::string_view what);

// Reads a regular file whole. A FIFO or device is refused without blocking on it, and so is a file
// larger than `maxBytes`. Errors name `what` and the file.
std::string readRegularFile(const std::filesystem::path& file, std::uintmax_t maxBytes,
                            std::string_view what);

// Makes sure `file` can be written later: it is a regular file or does not exist yet, and it opens for
// writing (it is created empty if missing). A FIFO, device or directory is refused without blocking.
void requireWritableFile(const std::filesystem::path& file, std::string_view what);
// Replaces the content of a regular file; throws std::runtime_error naming `what` and the file when it
// cannot (a full disk included).
void writeRegularFile(const std::filesystem::path& file, std::string_view text, std::string_view what);

// Reads a stream whole, refusing more than `maxBytes` (standard input may be a device).
std::string readStreamCapped(std::istream& in, std::uintmax_t maxBytes, std::string_view what);

// Parses JSON text (comments allowed when `comments`). Nesting deeper than kMaxJsonDepth, malformed text
// and numbers out of range are refused with std::runtime_error "`fileName`: not valid JSON: ...".
nlohmann::json parseJsonDocument(std::string_view text, const std::string& fileName, bool comments);

// A short, one-line quote of a JSON value for messages: scalars as written (long strings cut), arrays
// and objects with their first members and nested containers shown as [...] / {...}. Never recursive.
std::string jsonExcerpt(const nlohmann::json& value);

// The memory a loaded model may take: a quarter of the machine's memory unless set otherwise.
std::uint64_t sceneMemoryLimit();

// Before assimp reads a file: it must be a regular file, and not so large that reading it alone (assimp
// holds several times the file's size) would pass sceneMemoryLimit().
void requireImportableFile(const std::filesystem::path& file);

// Refuses an assimp scene whose conversion into the host's model would take more than
// sceneMemoryLimit() (every placement of a mesh counts).
void checkImportSize(const aiScene& scene, const std::filesystem::path& file);

// Refuses a scene with a coordinate, normal, texture coordinate or camera value that is not finite.
void checkFiniteScene(const Scene& scene, const std::filesystem::path& file);
// What is not finite in an element or a camera record ("vertex 3 of body 1 (inf, 0, 0)"); empty when
// everything is.
std::string firstNonFinite(const ModelerAPI::Data::Element& element);
std::string firstNonFinite(const API_CameraType& camera);

} // namespace sim::detail
