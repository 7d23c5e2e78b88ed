#include "IO.hpp"

#include <string>

namespace IO {

namespace {

constexpr std::string_view FileScheme = "file://";

// True when the text starts with "scheme://", the scheme being letters, digits, '+', '-' or '.'.
bool hasScheme(std::string_view text) {
    const auto colon = text.find("://");
    if (colon == std::string_view::npos || colon == 0) {
        return false;
    }
    for (std::size_t i = 0; i < colon; ++i) {
        const char c = text[i];
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '+' || c == '-' || c == '.';
        if (!ok) {
            return false;
        }
    }
    return true;
}

} // namespace

Location::Location(const GS::UniString& path) : text(path) {}

Location::Location(const std::filesystem::path& path) {
    // u8string() yields UTF-8 whatever the platform's native path encoding is.
    const std::u8string u8 = path.u8string();
    text = GS::UniString(std::string_view(reinterpret_cast<const char*>(u8.data()), u8.size()));
}

GSErrCode Location::ToPath(GS::UniString* path) const {
    if (path == nullptr || text.IsEmpty()) {
        return APIERR_GENERAL;
    }
    const std::string utf8 = text.ToUtf8();
    if (utf8.starts_with(FileScheme)) {
        *path = GS::UniString(std::string_view(utf8).substr(FileScheme.size()));
        return NoError;
    }
    if (hasScheme(utf8)) {
        return APIERR_GENERAL; // a team location has no file-system path
    }
    *path = text;
    return NoError;
}

GSErrCode Location::ToURL(GS::UniString* url) const {
    if (url == nullptr || text.IsEmpty()) {
        return APIERR_GENERAL;
    }
    const std::string utf8 = text.ToUtf8();
    *url = hasScheme(utf8) ? text : GS::UniString(FileScheme) + text;
    return NoError;
}

GSErrCode Location::GetLastLocalName(Name* name) const {
    if (name == nullptr) {
        return APIERR_GENERAL;
    }
    std::string utf8 = text.ToUtf8();
    // "/a/b/" gives "b". The size test keeps a lone "/", whose last name is then empty and
    // reported as an error.
    while (utf8.size() > 1 && utf8.back() == '/') {
        utf8.pop_back();
    }
    const auto slash = utf8.rfind('/');
    const std::string last = slash == std::string::npos ? utf8 : utf8.substr(slash + 1);
    if (last.empty()) {
        return APIERR_GENERAL;
    }
    *name = Name(GS::UniString(last));
    return NoError;
}

std::filesystem::path Location::ToFsPath() const {
    std::string utf8 = text.ToUtf8();
    if (utf8.starts_with(FileScheme)) {
        utf8.erase(0, FileScheme.size());
    }
    // The char8_t string makes the path read these bytes as UTF-8 instead of the native narrow
    // encoding.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

} // namespace IO
