#pragma once
// The eleven commands of the "Vexa Sync" submenu. The menu handlers and the palette's controls call
// these; each takes the host's menu parameter block and returns a host error code.

#include "vexac/CommandState.hpp"

#include "HostAPI.hpp"

#include <string>

namespace vexac::commands {

GSErrCode settings(const API_MenuParams& params);        // 32501
GSErrCode exportPackage(const API_MenuParams& params);   // 32502
GSErrCode help(const API_MenuParams& params);            // 32503
GSErrCode syncOnce(const API_MenuParams& params);        // 32505
GSErrCode about(const API_MenuParams& params);           // 32506
GSErrCode syncView(const API_MenuParams& params);        // 32507
GSErrCode startVexaRender(const API_MenuParams& params); // 32509
GSErrCode syncCamera(const API_MenuParams& params);      // 32510
GSErrCode toolbar(const API_MenuParams& params);         // 32513
GSErrCode syncLight(const API_MenuParams& params);       // 32514
GSErrCode liveSync(const API_MenuParams& params);        // 32515

// The root light group's name: "Project Lights" for a team project, else the project file's name
// without folder and extension (UTF-8).
std::string lightsRootGroupName(const ProjectFile& project);

} // namespace vexac::commands
