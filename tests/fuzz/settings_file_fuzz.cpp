// The settings file: any content gives a texture folder and never throws, and the folder read, stored
// again, reads back the same: what the store reports from a file it can also keep.

#include "fuzz_support.hpp"
#include "util/setting_mgr.hpp"

#include <cstdlib>

namespace {

// The user's roaming folder is the scratch folder's "roaming" for the whole run.
const std::filesystem::path& roamingFolder() {
    static const std::filesystem::path folder = [] {
        const std::filesystem::path roaming = fuzz::scratchFolder() / "roaming";
        std::filesystem::create_directories(roaming / "VexaC");
        ::setenv("XDG_CONFIG_HOME", roaming.c_str(), 1);
        return roaming;
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::silenceLog();
    const std::string content(fuzz::asText(data, size));
    const std::filesystem::path file = roamingFolder() / "VexaC" / "vexac_archicad_settings.xml";
    FUZZ_CHECK(SettingMgr::getSettingFilePath() == file, "the settings file is elsewhere");
    fuzz::writeFile(file, content);

    const std::string folder = SettingMgr::getTextureFolder();
    FUZZ_CHECK(fuzz::readFile(file) == content, "reading changed the file: " + fuzz::quoted(content));

    FUZZ_CHECK(SettingMgr::setTextureFolder(folder),
               "the folder read cannot be stored: " + fuzz::quoted(folder));
    const std::string reread = SettingMgr::getTextureFolder();
    FUZZ_CHECK(reread == folder, "the folder " + fuzz::quoted(folder) + " read from " +
                                     fuzz::quoted(content) + " reads back as " + fuzz::quoted(reread));
    return 0;
}
