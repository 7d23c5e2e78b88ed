// The user's folders on Windows: the local and the roaming application-data folders.

#include "support_win32.hpp"

#include "sim/os/UserFolders.hpp"

#include <shlobj.h>

namespace sim::os {

namespace {

std::filesystem::path shellFolder(int folder) {
    wchar_t buffer[MAX_PATH] = {};
    HRESULT result = SHGetFolderPathW(nullptr, folder, nullptr, SHGFP_TYPE_CURRENT, buffer);
    if (result == E_FAIL) {
        // The current location is not available (a redirected folder offline): take the default one.
        result = SHGetFolderPathW(nullptr, folder, nullptr, SHGFP_TYPE_DEFAULT, buffer);
    }
    if (FAILED(result) || buffer[0] == L'\0') {
        return {};
    }
    return std::filesystem::path(buffer);
}

} // namespace

std::filesystem::path userStateFolder() {
    return shellFolder(CSIDL_LOCAL_APPDATA);
}

std::filesystem::path userConfigFolder() {
    return shellFolder(CSIDL_APPDATA);
}

} // namespace sim::os
