#pragma once
// The stand-in's behaviour towards the add-on, read from the JSON file named by VEXA_STANDIN_CONFIG.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace standin {

inline constexpr const char* kConfigVariable = "VEXA_STANDIN_CONFIG";

// The status codes that answer one entry point, one value per call; the last value repeats.
enum class StatusSequence { StartLink, InitMeshSyncClient, Connect, Count };

struct StandinConfig {
    std::int32_t renderStatus = 4; // GetVexaRenderStatus; 4 = running
    std::string version = "2.7.0.1234";
    std::vector<std::int32_t> startLinkStatus{0};
    std::vector<std::int32_t> initMeshSyncStatus{0};
    std::vector<std::int32_t> connectStatus{0};
    std::int32_t unknownSessionConnectStatus = 6; // VexaProcessedSyncConnect on a session it does not hold
    std::vector<std::string> installationFolders;
    std::string installationMarker = "VexaRender.exe";
    std::string clientId = "7d3f0a91c4e25b68a1f9e0c37b4d2e56";
    std::filesystem::path logFolder;   // set by defaultConfig()
    std::filesystem::path journalFile; // empty: journal kept in memory only
    bool journalCalls = true;          // false: only faults and configuration errors are journaled
    std::int32_t callDelayMs = 0;      // every entry point waits this long before it does its work
    bool saveFails = false;            // SaveToFile writes nothing, as a renderer that cannot save
    bool keepTriangles = true;         // false: triangle lists are counted, their arrays not kept
    bool preview = false;              // serve the preview page on 127.0.0.1 (docs/preview.md)

    const std::vector<std::int32_t>& sequence(StatusSequence which) const;
};

// Defaults when no file is configured: a running renderer 2.7.0.1234, every code 0, the log folder
// vexa_logs in the user's state folder (sim/os/UserFolders.hpp), or in the temporary folder without one.
StandinConfig defaultConfig();
// Reads a configuration document over the defaults; relative paths are taken from `baseFolder` (the
// configuration file's folder). Throws std::exception on malformed values and unknown keys.
StandinConfig parseConfig(std::string_view jsonText, const std::filesystem::path& baseFolder);
// Applies the keys of a configuration document (a JSON object) over `config`. Returns the status
// sequences the document sets. Throws std::exception on malformed values and unknown keys; `config` may
// then be partly changed, so callers apply to a copy.
std::vector<StatusSequence> applyConfigDocument(StandinConfig& config, const nlohmann::json& document,
                                                const std::filesystem::path& baseFolder);
nlohmann::json configToJson(const StandinConfig& config);

// True when SetVexaRenderPath(folder) is accepted under `config`: the folder equals a configured
// installation folder after normalisation, or holds the installation marker file.
bool isAcceptedInstallation(const StandinConfig& config, std::string_view folderUtf8);
// Backslashes as separators, "." and ".." resolved lexically, no trailing separator.
std::string normaliseFolder(std::string_view folder);

// The current configuration: re-read whenever the configured file changes, with one cursor per
// status sequence that restarts when a new configuration takes effect. Overrides set at run time
// (VexaStandin_SetConfigJson) stay on top of whatever the file says until they are cleared.
class ConfigSource {
public:
    using ErrorReporter = std::function<void(const std::string& file, const std::string& message)>;
    explicit ConfigSource(ErrorReporter reportError);

    // `compareContent` re-reads the file even when its time stamp and size look unchanged (used by the
    // status calls, so that a rewrite within one time-stamp tick still counts).
    std::shared_ptr<const StandinConfig> current(bool compareContent = false);
    // The settings every content call reads, copied out of the configuration this thread holds: no
    // shared count is touched, so threads sending nodes at once do not contend for one.
    struct CallFlags {
        bool journalCalls = true;
        bool keepTriangles = true;
        bool preview = false;
        std::int32_t callDelayMs = 0;
    };
    CallFlags callFlags();
    std::int32_t nextStatus(StatusSequence which);
    // Re-reads the file now and restarts every sequence.
    void reload();
    // Merges the keys of `jsonText` into the overrides. Invalid text, values or keys: false, `error`
    // says why, and nothing changes. The sequences of the keys given restart.
    bool override(std::string_view jsonText, std::string* error);
    void clearOverrides();

private:
    struct FileStamp {
        std::filesystem::file_time_type modified{};
        std::uintmax_t size = 0;
        bool exists = false;
        bool operator==(const FileStamp&) const = default;
    };

    struct Problem {
        std::string file;
        std::string message;
    };
    // This thread's copy of the configuration in force, refreshed first when it may be out of date. The
    // reference is to the thread's own holder: read through it at once, before asking again.
    const std::shared_ptr<const StandinConfig>& heldByThisThread(bool compareContent);
    // Brings the configuration up to date; returns a problem to report once the lock is released.
    std::optional<Problem> refreshLocked(bool compareContent, bool force);
    // Puts `config` in force; threads holding an earlier one take the new one on their next call.
    void setConfigLocked(std::shared_ptr<const StandinConfig> config);
    // The file's configuration with the overrides on top.
    StandinConfig withOverridesLocked(const nlohmann::json& overrides) const;
    // The configuration file's folder, from which its relative paths are taken; empty without a file.
    std::filesystem::path configFolderLocked() const;

    static constexpr std::chrono::milliseconds kStampInterval{10};
    // A configuration is a few lines; a file far larger is a mistake (or a device) not worth reading.
    static constexpr std::uintmax_t kMaxConfigBytes = 1u << 20;

    ErrorReporter reportError_;
    std::mutex configMutex_; // guards every member below
    std::chrono::steady_clock::time_point lastStamped_{};
    std::string path_;
    FileStamp stamp_;
    std::optional<std::string> content_;
    std::shared_ptr<const StandinConfig> fileConfig_; // the last good configuration of the file
    nlohmann::json overrides_ = nlohmann::json::object();
    std::shared_ptr<const StandinConfig> config_; // in force: the file's with the overrides on top
    std::atomic<std::uint64_t> generation_{0};    // counts the changes of config_
    std::size_t cursors_[static_cast<std::size_t>(StatusSequence::Count)] = {};
    bool initialised_ = false;
};

} // namespace standin
