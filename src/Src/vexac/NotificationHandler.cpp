#include "vexac/NotificationHandler.hpp"

#include "util/Log.hpp"
#include "util/platform.hpp"
#include "vexac/ProjectEventNames.hpp"
#include "vexac/UpdateFiles.hpp"

#include <exception>

GSErrCode NotificationHandler(API_NotifyEventID eventCode, std::int32_t /*param*/) {
    try {
        VEXA_LOG_TRACE("{}", vexac::projectEventNames(eventCode));

        // To come: the scope action that refreshes the palette from the menu flags
        // when the handler ends, whatever the event.

        switch (eventCode) {
        case APINotify_Quit:
            // The module and the renderer library are renamed while loaded; the replacements take
            // effect at the next start.
            vexac::swapInUpdateFiles(platform::executablePath());
            break;
        // To come: APINotify_Open (observers on the project's elements),
        // APINotify_Close (link reset) and APINotify_ChangeWindow (menu states, view following).
        default:
            break;
        }
    } catch (const std::exception& e) {
        VEXA_LOG_ERROR("{}", e.what());
    } catch (...) {
        VEXA_LOG_ERROR("Unkown exception.");
    }
    return NoError;
}
