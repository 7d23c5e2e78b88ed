// The test program's own user folders. Loading the add-on makes it keep its client id, logs and settings
// under the user's folders; a test run must not write into the real ones. Each test that needs folders
// of its own still points the variables elsewhere for its duration.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

namespace {

class ProcessUserFolders {
public:
    ProcessUserFolders() {
        std::error_code error;
        root_ =
            std::filesystem::temp_directory_path(error) / ("vexa-test-user-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root_, error);
        for (const auto& [variable, folder] : {std::pair{"XDG_CONFIG_HOME", "config"},
                                               {"XDG_DATA_HOME", "data"},
                                               {"XDG_CACHE_HOME", "cache"}}) {
            ::setenv(variable, (root_ / folder).c_str(), 1);
        }
    }
    ~ProcessUserFolders() {
        std::error_code error;
        std::filesystem::remove_all(root_, error);
    }
    ProcessUserFolders(const ProcessUserFolders&) = delete;
    ProcessUserFolders& operator=(const ProcessUserFolders&) = delete;

private:
    std::filesystem::path root_;
};

const ProcessUserFolders processUserFolders;

} // namespace
