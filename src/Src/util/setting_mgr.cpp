#include "util/setting_mgr.hpp"
#include "util/Boundary.hpp"
#include "util/PathText.hpp"

#include "util/AddOnFolder.hpp"
#include "util/Log.hpp"
#include "util/platform.hpp"

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include <fstream>
#include <system_error>

namespace SettingMgr {

namespace pt = boost::property_tree;

namespace {

constexpr const char* settingFileName = "vexac_archicad_settings.xml";
constexpr const char* defaultTextureFolderName = "vexa_pics";
constexpr const char* textureFolderKey = "Settings.TextureFolder.Custom";

std::filesystem::path addOnDataFolder() {
    return util::addOnFolderIn(getAppDataFolder());
}

// Missing, or its state cannot be read: either way it has to be made.
bool isMissing(const std::filesystem::path& path) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    return error || !std::filesystem::exists(status);
}

// A name beside the settings file that no other writer uses at the same time.
std::filesystem::path temporaryFileBeside(const std::filesystem::path& file) {
    std::filesystem::path temporary = file;
    temporary += "." + platform::guidToString(platform::newGuid()) + ".tmp";
    return temporary;
}

// Writes the whole document into `path`. A failure (including a full disk noticed only when the
// buffered bytes reach the file) is the XML writer's "write error".
void writeDocument(const std::filesystem::path& path, const std::string& folder) {
    std::ofstream out(path, std::ios::out | std::ios::binary | std::ios::trunc);
    pt::ptree tree;
    tree.put(textureFolderKey, folder);
    pt::write_xml(out, tree, pt::xml_writer_settings<std::string>(' ', 0, "utf-8"));
    out.close();
    if (out.fail()) {
        throw pt::xml_parser_error("write error", std::string(), 0);
    }
}

} // namespace

std::filesystem::path getAppDataFolder() {
    return platform::roamingAppDataFolder();
}

std::filesystem::path getSettingFilePath() {
    return addOnDataFolder() / settingFileName;
}

std::filesystem::path getDefaultTextureFolderPath() {
    return addOnDataFolder() / defaultTextureFolderName;
}

std::string getDefaultTextureFolder() {
    const std::u8string text = getDefaultTextureFolderPath().u8string();
    return std::string(text.begin(), text.end());
}

std::string getTextureFolder() {
    if (getAppDataFolder().empty()) {
        return getDefaultTextureFolder(); // no user folder: nothing stored anywhere
    }
    std::ifstream in(getSettingFilePath(), std::ios::in | std::ios::binary);
    if (!in.is_open()) {
        return getDefaultTextureFolder();
    }

    std::string folder = getDefaultTextureFolder();
    try {
        pt::ptree tree;
        pt::read_xml(in, tree); // no whitespace trimming: the value is taken verbatim
        folder = tree.get<std::string>(textureFolderKey);
        // A character reference to code point 0 reads as a NUL, which no folder name holds: the path
        // would end there and name another folder.
        if (folder.find('\0') != std::string::npos) {
            VEXA_LOG_ERROR("The texture folder in {} holds a NUL character; the default folder is used.",
                           util::utf8Path(getSettingFilePath()));
            folder = getDefaultTextureFolder();
        }
    } catch (const pt::xml_parser_error& e) {
        VEXA_LOG_ERROR("{}", e.what());
    } catch (...) {
        VEXA_LOG_ERROR("{}", util::kUnknownExceptionText);
    }
    return folder;
}

bool setTextureFolder(const std::string& folder) {
    if (getAppDataFolder().empty()) {
        return false;
    }
    const std::filesystem::path file = getSettingFilePath();
    if (isMissing(file)) {
        const std::filesystem::path dataFolder = file.parent_path();
        if (isMissing(dataFolder)) {
            std::error_code error;
            std::filesystem::create_directory(dataFolder, error); // one level: the user folder must exist
            if (error) {
                return false;
            }
        }
    }

    // The new content goes into a file beside the old one, which is then replaced in one step and made
    // durable: a crash or a full disk during the write leaves the previous settings intact.
    const std::filesystem::path temporary = temporaryFileBeside(file);
    try {
        writeDocument(temporary, folder);
        if (const std::error_code error = platform::replaceFile(temporary, file)) {
            throw std::filesystem::filesystem_error("cannot replace the settings file", temporary, file,
                                                    error);
        }
        return true;
    } catch (const pt::xml_parser_error& e) {
        VEXA_LOG_ERROR("{}", e.what());
    } catch (const std::filesystem::filesystem_error& e) {
        VEXA_LOG_ERROR("{}", e.what());
    } catch (...) {
        VEXA_LOG_ERROR("{}", util::kUnknownExceptionText);
    }
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return false;
}

} // namespace SettingMgr
