#include "util/WorkFolder.hpp"

#include "util/Log.hpp"
#include "util/PathText.hpp"
#include "util/platform.hpp"

#include <system_error>

namespace util {

WorkFolder::WorkFolder(std::string_view prefix) {
    std::error_code error;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    if (error) {
        VEXA_LOG_ERROR("No temporary folder: {}", error.message());
        return;
    }
    folder = platform::createPrivateFolder(temporary, prefix);
    if (folder.empty()) {
        VEXA_LOG_ERROR("Cannot create a work folder in {}", utf8Path(temporary));
    }
}

WorkFolder::~WorkFolder() {
    if (folder.empty()) {
        return;
    }
    std::error_code error;
    // The error_code overload reports file system errors, such as a file still in use, without
    // throwing.
    std::filesystem::remove_all(folder, error);
    if (error) {
        // Building the message can throw, and an exception leaving a destructor would terminate
        // the process.
        try {
            VEXA_LOG_WARN("Cannot remove the work folder {}: {}", utf8Path(folder), error.message());
        } catch (...) {
        }
    }
}

} // namespace util
