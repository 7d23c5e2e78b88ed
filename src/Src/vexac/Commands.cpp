// The commands whose bodies come with their features (settings, help, about, cameras, lights, the
// palette); until then each does nothing and answers NoError. The renderer link's commands are in
// LinkCommands.cpp, Export in ExportCommand.cpp.

#include "vexac/Commands.hpp"

namespace vexac::commands {

GSErrCode settings(const API_MenuParams& /*params*/) {
    return NoError;
}
GSErrCode help(const API_MenuParams& /*params*/) {
    return NoError;
}
GSErrCode about(const API_MenuParams& /*params*/) {
    return NoError;
}
GSErrCode syncCamera(const API_MenuParams& /*params*/) {
    return NoError;
}
GSErrCode toolbar(const API_MenuParams& /*params*/) {
    return NoError;
}
GSErrCode syncLight(const API_MenuParams& /*params*/) {
    return NoError;
}

} // namespace vexac::commands
