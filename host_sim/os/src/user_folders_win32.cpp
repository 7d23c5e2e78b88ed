// The user's folders on Windows: the local application-data folder.

#include "support_win32.hpp"

#include "sim/os/UserFolders.hpp"

#include <shlobj.h>

namespace sim::os {

std::filesystem::path userStateFolder() {
    wchar_t buffer[MAX_PATH] = {};
    HRESULT result = SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, buffer);
    if (result == E_FAIL) {
        // The current location is not available (a redirected folder offline): take the default one.
        result = SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_DEFAULT, buffer);
    }
    if (FAILED(result) || buffer[0] == L'\0') {
        return {};
    }
    return std::filesystem::path(buffer);
}

} // namespace sim::os
