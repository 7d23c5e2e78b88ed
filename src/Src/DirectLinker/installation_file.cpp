/*
 * Keeps one folder text in a small file so that a later run can read it back. The path from
 * installationFilePath goes to both the reader and the writer, and both refuse an empty one.
 * Reading tells nullopt, where the file is out of reach, from an empty text, where no usable
 * folder is stored. Writing fills a neighbouring temporary file first and then renames it, so a
 * failed write leaves the old text in place.
 */
#include "DirectLinker/installation_file.hpp"
#include "util/PathText.hpp"

#include "util/AddOnFolder.hpp"
#include "util/Log.hpp"
#include "util/platform.hpp"

#include <fstream>
#include <system_error>

namespace renderlink {

std::filesystem::path installationFilePath() {
    const std::filesystem::path roaming = platform::roamingAppDataFolder();
    if (roaming.empty()) {
        return {};
    }
    return util::addOnFolderIn(roaming) / "installation.cfg";
}

std::optional<std::u16string> readInstallationFolder(const std::filesystem::path& file) {
    if (file.empty()) {
        return std::nullopt;
    }
    std::error_code error;
    std::filesystem::create_directory(file.parent_path(), error);
    if (!std::filesystem::exists(file, error)) {
        // The first recovery leaves an empty file behind, as the user will be asked for the folder.
        std::ofstream create(file, std::ios::binary);
        if (!create) {
            return std::nullopt;
        }
        return std::u16string();
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string line;
    std::getline(in, line);
    // getline removes the '\n', but in binary mode the '\r' of a CRLF end stays in the line and
    // would become part of the path.
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) {
        line.pop_back();
    }
    std::u16string folder = platform::utf8ToUtf16(line);
    if (folder.size() > kMaxInstallationFolderLength) {
        VEXA_LOG_WARN("The renderer folder in {} is too long ({} characters); it is not used.",
                      util::utf8Path(file), folder.size());
        return std::u16string();
    }
    return folder;
}

bool writeInstallationFolder(const std::filesystem::path& file, const std::u16string& folder) {
    if (file.empty() || folder.size() > kMaxInstallationFolderLength) {
        return false;
    }
    const std::string text = platform::utf16ToUtf8(folder);
    std::filesystem::path temporary = file;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        // Buffered text can fail as late as its writing out, so the flush comes before the stream
        // is tested.
        out.flush();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code error;
    // The inner block has closed the stream by now, so the rename moves a complete file over the
    // old one.
    std::filesystem::rename(temporary, file, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}

} // namespace renderlink
