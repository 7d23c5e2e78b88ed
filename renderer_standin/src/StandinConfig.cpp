#include "StandinConfig.hpp"

#include <algorithm>
#include <chrono>
#include <climits>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <utility>

#include <nlohmann/json.hpp>

#include "sim/os/Clock.hpp"
#include "sim/os/Environment.hpp"
#include "sim/os/TempFolder.hpp"
#include "sim/os/UserFolders.hpp"
#include "sim/os/Utf8Path.hpp"

namespace standin {
namespace fs = std::filesystem;

// Returns a reference into this configuration, so the object has to outlive its use; nextStatus
// reads it while it holds the lock that keeps config_ in place. Connect is answered by the default
// branch.
const std::vector<std::int32_t>& StandinConfig::sequence(StatusSequence which) const {
    switch (which) {
    case StatusSequence::StartLink:
        return startLinkStatus;
    case StatusSequence::InitMeshSyncClient:
        return initMeshSyncStatus;
    default:
        return connectStatus;
    }
}

StandinConfig defaultConfig() {
    StandinConfig config;
    // The user's own state folder, as the real library keeps its logs per user: a folder shared by all
    // users (and by concurrent test processes) would mix their logs.
    const fs::path stateFolder = sim::os::userStateFolder();
    config.logFolder = (stateFolder.empty() ? sim::os::systemTempFolder() : stateFolder) / "vexa_logs";
    return config;
}

namespace {

// The unsigned case needs its own test: 18446744073709551615 read as a signed 64-bit number would
// come out as -1 and pass the range check. A number with a fraction part, even 3.0, is not an
// integer to the JSON library and is refused.
bool isInt32(const nlohmann::json& value) {
    // Tested before conversion: 4294967296 read as a 32-bit code would be 0, a failure turned into success.
    if (value.is_number_unsigned()) {
        return value.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT32_MAX);
    }
    return value.is_number_integer() && value.get<std::int64_t>() >= INT32_MIN &&
           value.get<std::int64_t>() <= INT32_MAX;
}

std::int32_t readInt32(const nlohmann::json& value, const char* key) {
    if (!isInt32(value)) {
        throw std::invalid_argument(std::string("\"") + key + "\" must be a 32-bit integer");
    }
    return value.get<std::int32_t>();
}

// Takes a single code or a list, so 5 becomes {5} and [1, 0] becomes {1, 0}. The result holds at
// least one code; nextStatus relies on that when it computes codes.size() - 1, which would wrap
// round for an empty list.
std::vector<std::int32_t> readSequence(const nlohmann::json& value, const char* key) {
    std::vector<std::int32_t> codes;
    if (value.is_number_integer()) {
        codes.push_back(readInt32(value, key));
    } else if (value.is_array()) {
        for (const auto& item : value) {
            if (!isInt32(item)) {
                throw std::invalid_argument(std::string("\"") + key +
                                            "\" holds a value that is not a 32-bit integer");
            }
            codes.push_back(item.get<std::int32_t>());
        }
    } else {
        throw std::invalid_argument(std::string("\"") + key + "\" must be an integer or a list of integers");
    }
    if (codes.empty()) {
        throw std::invalid_argument(std::string("\"") + key + "\" must not be an empty list");
    }
    return codes;
}

std::string readText(const nlohmann::json& value, const char* key) {
    if (!value.is_string()) {
        throw std::invalid_argument(std::string("\"") + key + "\" must be a text");
    }
    return value.get<std::string>();
}

fs::path readPath(const nlohmann::json& value, const char* key, const fs::path& baseFolder) {
    const fs::path path = sim::os::pathFromUtf8(readText(value, key));
    return path.empty() || path.is_absolute() ? path : baseFolder / path;
}

} // namespace

StandinConfig parseConfig(std::string_view jsonText, const fs::path& baseFolder) {
    // Starts from the defaults and not from the configuration in force, so a key removed from the
    // file goes back to its default at the next read.
    StandinConfig config = defaultConfig();
    applyConfigDocument(config, nlohmann::json::parse(jsonText), baseFolder);
    return config;
}

// Each branch checks its value before storing it, but keys handled before a bad one have already
// been written when the exception leaves. Object keys are unique, so a sequence appears at most
// once in the returned list.
std::vector<StatusSequence> applyConfigDocument(StandinConfig& config, const nlohmann::json& document,
                                                const fs::path& baseFolder) {
    if (!document.is_object()) {
        throw std::invalid_argument("the configuration must be a JSON object");
    }
    std::vector<StatusSequence> sequences;
    for (const auto& [key, value] : document.items()) {
        if (key == "renderStatus") {
            config.renderStatus = readInt32(value, "renderStatus");
        } else if (key == "version") {
            config.version = readText(value, "version");
        } else if (key == "startLinkStatus") {
            config.startLinkStatus = readSequence(value, "startLinkStatus");
            sequences.push_back(StatusSequence::StartLink);
        } else if (key == "initMeshSyncStatus") {
            config.initMeshSyncStatus = readSequence(value, "initMeshSyncStatus");
            sequences.push_back(StatusSequence::InitMeshSyncClient);
        } else if (key == "connectStatus") {
            config.connectStatus = readSequence(value, "connectStatus");
            sequences.push_back(StatusSequence::Connect);
        } else if (key == "unknownSessionConnectStatus") {
            config.unknownSessionConnectStatus = readInt32(value, "unknownSessionConnectStatus");
        } else if (key == "installationFolders") {
            // The document's folders replace the earlier ones instead of adding to them. An empty
            // list is allowed and leaves the decision to the marker file.
            config.installationFolders.clear();
            if (value.is_string()) {
                config.installationFolders.push_back(value.get<std::string>());
            } else if (value.is_array()) {
                for (const auto& item : value) {
                    config.installationFolders.push_back(readText(item, "installationFolders"));
                }
            } else {
                throw std::invalid_argument("\"installationFolders\" must be a text or a list of texts");
            }
        } else if (key == "installationMarker") {
            config.installationMarker = readText(value, "installationMarker");
        } else if (key == "clientId") {
            config.clientId = readText(value, "clientId");
        } else if (key == "logFolder") {
            config.logFolder = readPath(value, "logFolder", baseFolder);
        } else if (key == "journalFile") {
            config.journalFile = readPath(value, "journalFile", baseFolder);
        } else if (key == "journalCalls") {
            if (!value.is_boolean()) {
                throw std::invalid_argument("\"journalCalls\" must be true or false");
            }
            config.journalCalls = value.get<bool>();
        } else if (key == "callDelayMs") {
            // A minute at most: a larger delay is a typing mistake that would hang a test.
            if (!isInt32(value) || value.get<std::int64_t>() < 0 || value.get<std::int64_t>() > 60000) {
                throw std::invalid_argument(
                    "\"callDelayMs\" must be a whole number of milliseconds, 0 to 60000");
            }
            config.callDelayMs = value.get<std::int32_t>();
        } else if (key == "saveFails") {
            if (!value.is_boolean()) {
                throw std::invalid_argument("\"saveFails\" must be true or false");
            }
            config.saveFails = value.get<bool>();
        } else if (key == "keepTriangles") {
            if (!value.is_boolean()) {
                throw std::invalid_argument("\"keepTriangles\" must be true or false");
            }
            config.keepTriangles = value.get<bool>();
        } else if (key == "preview") {
            if (!value.is_boolean()) {
                throw std::invalid_argument("\"preview\" must be true or false");
            }
            config.preview = value.get<bool>();
        } else {
            // A misspelt key would otherwise silently play the default.
            throw std::invalid_argument("unknown key \"" + key + "\"");
        }
    }
    return sequences;
}

nlohmann::json configToJson(const StandinConfig& config) {
    return {{"renderStatus", config.renderStatus},
            {"version", config.version},
            {"startLinkStatus", config.startLinkStatus},
            {"initMeshSyncStatus", config.initMeshSyncStatus},
            {"connectStatus", config.connectStatus},
            {"unknownSessionConnectStatus", config.unknownSessionConnectStatus},
            {"installationFolders", config.installationFolders},
            {"installationMarker", config.installationMarker},
            {"clientId", config.clientId},
            {"logFolder", sim::os::utf8Of(config.logFolder)},
            {"journalFile", sim::os::utf8Of(config.journalFile)},
            {"journalCalls", config.journalCalls},
            {"callDelayMs", config.callDelayMs},
            {"saveFails", config.saveFails},
            {"keepTriangles", config.keepTriangles},
            {"preview", config.preview}};
}

std::string normaliseFolder(std::string_view folder) {
    return sim::os::normalisedFolderText(folder);
}

bool isAcceptedInstallation(const StandinConfig& config, std::string_view folderUtf8) {
    if (folderUtf8.empty()) {
        return false;
    }
    const std::string folder = normaliseFolder(folderUtf8);
    for (const auto& accepted : config.installationFolders) {
        if (!accepted.empty() && normaliseFolder(accepted) == folder) {
            return true;
        }
    }
    if (config.installationMarker.empty()) {
        return false;
    }
    std::error_code error;
    return fs::is_regular_file(
        sim::os::pathFromUtf8(folder) / sim::os::pathFromUtf8(config.installationMarker), error);
}

// Nothing is read yet: config_ and fileConfig_ stay null until the first refresh, so the methods
// that use them refresh first or test for null.
ConfigSource::ConfigSource(ErrorReporter reportError) : reportError_(std::move(reportError)) {}

std::optional<ConfigSource::Problem> ConfigSource::refreshLocked(bool compareContent, bool force) {
    const std::string path = sim::os::environmentVariable(kConfigVariable).value_or(std::string{});
    // Content calls come by the hundred thousand in a pass: they look at an unchanged file name's time
    // stamp only now and then. Status calls always do.
    const auto now = std::chrono::steady_clock::now();
    if (!force && !compareContent && initialised_ && path == path_ && now - lastStamped_ < kStampInterval) {
        return std::nullopt;
    }
    lastStamped_ = now;
    const fs::path file = sim::os::pathFromUtf8(path);
    FileStamp stamp;
    if (!path.empty()) {
        std::error_code error;
        stamp.modified = fs::last_write_time(file, error);
        if (!error) {
            stamp.size = fs::file_size(file, error);
        }
        stamp.exists = !error;
    }
    const bool samePlace = initialised_ && path == path_;
    if (!force && samePlace && stamp == stamp_ && (!compareContent || !stamp.exists)) {
        return std::nullopt;
    }
    std::optional<std::string> content;
    // A file far larger than any configuration (a device, a mistake) is not read at all.
    const bool oversized = stamp.exists && stamp.size > kMaxConfigBytes;
    if (stamp.exists && !oversized) {
        std::ifstream in(file, std::ios::binary);
        if (in) {
            content = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    stamp_ = stamp;
    if (!force && samePlace && content == content_) {
        return std::nullopt;
    }
    path_ = path;
    content_ = content;
    initialised_ = true;

    std::optional<Problem> problem;
    if (path.empty()) {
        fileConfig_ = std::make_shared<const StandinConfig>(defaultConfig());
    } else if (!content) {
        fileConfig_ = std::make_shared<const StandinConfig>(defaultConfig());
        problem = Problem{path, oversized ? "the configuration file is larger than " +
                                                std::to_string(kMaxConfigBytes) + " bytes; defaults apply"
                                          : "the configuration file cannot be read; defaults apply"};
    } else {
        try {
            fileConfig_ = std::make_shared<const StandinConfig>(parseConfig(*content, file.parent_path()));
        } catch (const std::exception& error) {
            // A half-written file must not throw the scenario back to the defaults: the last good
            // configuration stays, sequence positions included.
            if (!fileConfig_) {
                fileConfig_ = std::make_shared<const StandinConfig>(defaultConfig());
                setConfigLocked(std::make_shared<const StandinConfig>(withOverridesLocked(overrides_)));
            }
            return Problem{path, error.what()};
        }
    }
    setConfigLocked(std::make_shared<const StandinConfig>(withOverridesLocked(overrides_)));
    std::fill(std::begin(cursors_), std::end(cursors_), std::size_t{0});
    return problem;
}

fs::path ConfigSource::configFolderLocked() const {
    return path_.empty() ? fs::path() : sim::os::pathFromUtf8(path_).parent_path();
}

StandinConfig ConfigSource::withOverridesLocked(const nlohmann::json& overrides) const {
    StandinConfig config = *fileConfig_;
    // Relative paths of an override are taken from the configuration file's folder, as the file's own.
    applyConfigDocument(config, overrides, configFolderLocked());
    return config;
}

bool ConfigSource::override(std::string_view jsonText, std::string* error) {
    std::optional<Problem> problem;
    bool taken = false;
    {
        std::lock_guard lock(configMutex_);
        problem = refreshLocked(false, false);
        try {
            const auto document = nlohmann::json::parse(jsonText);
            if (!document.is_object()) {
                throw std::invalid_argument("the configuration must be a JSON object");
            }
            // Validated on a copy: a refused value changes nothing.
            StandinConfig trial = *config_;
            const std::vector<StatusSequence> restarted =
                applyConfigDocument(trial, document, configFolderLocked());
            overrides_.update(document);
            setConfigLocked(std::make_shared<const StandinConfig>(withOverridesLocked(overrides_)));
            for (const StatusSequence sequence : restarted) {
                cursors_[static_cast<std::size_t>(sequence)] = 0;
            }
            taken = true;
        } catch (const std::exception& failure) {
            if (error != nullptr) {
                *error = failure.what();
            }
        }
    }
    if (problem && reportError_) {
        reportError_(problem->file, problem->message);
    }
    return taken;
}

// Goes back to the file's configuration as last read, without looking at the file. Cursors are not
// reset: one left at 2 by a longer override list is brought back into range by nextStatus. Before
// the first load there is nothing to put in force, and the first refresh builds config_.
void ConfigSource::clearOverrides() {
    std::lock_guard lock(configMutex_);
    overrides_ = nlohmann::json::object();
    if (fileConfig_) {
        setConfigLocked(std::make_shared<const StandinConfig>(*fileConfig_));
    }
}

// Call with configMutex_ held. The old object is not altered, so a caller still holding it goes on
// reading consistent settings. The raised count sends threads that compare it in heldByThisThread
// back to the lock.
void ConfigSource::setConfigLocked(std::shared_ptr<const StandinConfig> config) {
    config_ = std::move(config);
    generation_.fetch_add(1, std::memory_order_release);
}

const std::shared_ptr<const StandinConfig>& ConfigSource::heldByThisThread(bool compareContent) {
    // Content calls come by the hundred thousand in a pass, from several threads at once: each thread
    // keeps the configuration it was last given for one stamp interval, unless it was changed meanwhile.
    struct Seen {
        const ConfigSource* source = nullptr;
        std::uint64_t generation = 0;
        std::chrono::nanoseconds taken{};
        std::shared_ptr<const StandinConfig> config;
    };
    thread_local Seen seen;
    // A coarse clock: the configuration is checked on every content call, and the stamp interval is far
    // coarser than its few milliseconds.
    const auto now = sim::os::coarseMonotonicNow();
    if (!compareContent && seen.source == this &&
        seen.generation == generation_.load(std::memory_order_acquire) && now - seen.taken < kStampInterval) {
        return seen.config;
    }

    std::optional<Problem> problem;
    {
        std::lock_guard lock(configMutex_);
        problem = refreshLocked(compareContent, false);
        seen = {this, generation_.load(std::memory_order_relaxed), now, config_};
    }
    if (problem && reportError_) {
        reportError_(problem->file, problem->message);
    }
    return seen.config;
}

// Returns a shared copy of the pointer, so the caller's configuration stays alive and unchanged
// even if another one is put in force meanwhile.
std::shared_ptr<const StandinConfig> ConfigSource::current(bool compareContent) {
    return heldByThisThread(compareContent);
}

ConfigSource::CallFlags ConfigSource::callFlags() {
    const StandinConfig& config = *heldByThisThread(false);
    return {config.journalCalls, config.keepTriangles, config.preview, config.callDelayMs};
}

// Choosing the code and moving the cursor happen under one lock, so two threads calling at once
// take successive codes instead of the same one.
std::int32_t ConfigSource::nextStatus(StatusSequence which) {
    std::optional<Problem> problem;
    std::int32_t status = 0;
    {
        std::lock_guard lock(configMutex_);
        problem = refreshLocked(true, false);
        const auto& codes = config_->sequence(which);
        auto& cursor = cursors_[static_cast<std::size_t>(which)];
        // With the codes {1, 0} the first call returns 1, the second 0, and later calls 0 again:
        // the cursor stops at 2 and the index is held at 1.
        status = codes[std::min(cursor, codes.size() - 1)];
        cursor = std::min(cursor + 1, codes.size());
    }
    if (problem && reportError_) {
        reportError_(problem->file, problem->message);
    }
    return status;
}

void ConfigSource::reload() {
    std::optional<Problem> problem;
    {
        std::lock_guard lock(configMutex_);
        // Forced, so the file is read and parsed even if unchanged, and one that is still bad is
        // reported again. The overrides stay in place.
        problem = refreshLocked(true, true);
        // A reload restarts the sequences even when the file could not be taken.
        std::fill(std::begin(cursors_), std::end(cursors_), std::size_t{0});
    }
    if (problem && reportError_) {
        reportError_(problem->file, problem->message);
    }
}

} // namespace standin
