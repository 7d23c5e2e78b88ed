/*
 * Translates a project event code into readable text by testing it against a table of single-bit
 * codes. The table is an ordered map, which gives the names their order in the output.
 */
#include "vexac/ProjectEventNames.hpp"

namespace vexac {

const std::map<API_NotifyEventID, const char*>& projectEventNameTable() {
    // Each key must be a single bit: a key with several bits would match any code that shares just
    // one of them.
    static const std::map<API_NotifyEventID, const char*> table{
        {0x1, "APINotify_New"},
        {0x2, "APINotify_NewAndReset"},
        {0x4, "APINotify_Open"},
        {0x8, "APINotify_PreSave"},
        {0x10, "APINotify_Save"},
        {0x20, "APINotify_Close"},
        {0x40, "APINotify_Quit"},
        {0x80, "APINotify_TempSave"},
        {0x8000, "APINotify_SendChanges"},
        {0x10000, "APINotify_ReceiveChanges"},
        {0x40000, "APINotify_ChangeProjectDB"},
        {0x80000, "APINotify_ChangeWindow"},
        {0x100000, "APINotify_ChangeFloor"},
        {0x200000, "APINotify_ChangeLibrary"},
        {0x400000, "APINotify_AllInputFinished"},
        {0x800000, "APINotify_UnitChanged"},
        {0x1000000, "APINotify_SideviewCreated"},
        {0x2000000, "APINotify_SideviewRebuilt"},
        {0x4000000, "APINotify_PropertyVisibilityChanged"},
        {0x8000000, "APINotify_ClassificationVisibilityChanged"},
        {0x10000000, "APINotify_ShowIn3DChanged"},
    };
    return table;
}

std::string projectEventNames(API_NotifyEventID eventCode) {
    std::string names;
    for (const auto& [code, name] : projectEventNameTable()) {
        // Bits absent from the table are dropped silently: 0x24 gives
        // "APINotify_Open|APINotify_Close", and so does 0x124.
        if ((eventCode & code) == 0) {
            continue;
        }
        if (!names.empty()) {
            names += '|';
        }
        names += name;
    }
    return names;
}

} // namespace vexac
