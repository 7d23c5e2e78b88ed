#pragma once
// A scene the simulated host works on: the 3D model of its 3D window, the camera elements of the
// project's element database, the 3D view's camera and the project's state.

#include "HostAPI.hpp"
#include "Modeler.hpp"
#include "ModelerAPI.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sim {

// Element type codes of the simulated host's element database.
namespace ElemType {
inline constexpr API_ElemTypeID Wall = 1;
inline constexpr API_ElemTypeID Column = 2;
inline constexpr API_ElemTypeID Beam = 3;
inline constexpr API_ElemTypeID Window = 4;
inline constexpr API_ElemTypeID Door = 5;
inline constexpr API_ElemTypeID Object = 6;
inline constexpr API_ElemTypeID Lamp = 7;
inline constexpr API_ElemTypeID Slab = 8;
inline constexpr API_ElemTypeID Roof = 9;
inline constexpr API_ElemTypeID Mesh = 10;
inline constexpr API_ElemTypeID Camera = API_CameraID; // 26
} // namespace ElemType

// Maps a type name of the scene format ("wall", "slab", "camera"...) to its code; nullopt when unknown.
std::optional<API_ElemTypeID> elemTypeFromName(const std::string& name);

struct CameraElement {
    GS::Guid guid;
    std::uint32_t genId = 1;
    API_CameraType record;
    bool unreadable = false; // the element database reports an error when it is read
};

struct ProjectState {
    bool untitled = true;
    bool teamwork = false;
    std::string filePath;     // saved solo project
    std::string teamLocation; // team project location (a URL-like text)
};

struct Scene {
    ModelerAPI::Data::Model model; // elements (with type codes) and materials of the 3D window
    std::vector<CameraElement> cameras;
    Modeler::Camera viewCamera;
    ProjectState project;
    API_WindowTypeID window = APIWind_3DModelID;
};

// Loads a scene by its extension: ".json" is the simulated host's own scene format (docs/scene-format.md),
// every other extension is imported through assimp. Throws std::runtime_error with a readable message.
Scene loadScene(const std::filesystem::path& file);
Scene loadJsonScene(const std::filesystem::path& file);
Scene importAssimpScene(const std::filesystem::path& file);

// The memory a loaded model may take (an import over it is refused with a message instead of exhausting
// the machine): by default a quarter of the machine's memory; 0 restores the default.
void setSceneMemoryLimit(std::uint64_t bytes);

} // namespace sim
