// Command bodies. Each command's issue fills in its body (preconditions, messages, the renderer link or
// the package writer); until then a command does nothing and answers NoError.

#include "vexac/Commands.hpp"

namespace vexac::commands {

GSErrCode settings(const API_MenuParams& /*params*/) {
    return NoError;
}
GSErrCode exportPackage(const API_MenuParams& /*params*/) {
    return NoError;
}
GSErrCode help(const API_MenuParams& /*params*/) {
    return NoError;
}
GSErrCode syncOnce(const API_MenuParams& /*params*/) {
    return NoError;
}
GSErrCode about(const API_MenuParams& /*params*/) {
    return NoError;
}
GSErrCode syncView(const API_MenuParams& /*params*/) {
    return NoError;
}
GSErrCode startVexaRender(const API_MenuParams& /*params*/) {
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
GSErrCode liveSync(const API_MenuParams& /*params*/) {
    return NoError;
}

} // namespace vexac::commands
