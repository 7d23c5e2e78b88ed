#pragma once
// The addresses and credentials of the services the add-on talks to: the update service, the help page,
// the Google Analytics collection endpoint with its measurement ids and API secrets, the Sensors
// Analytics receiver and the support e-mail address. They are settings: a JSON file beside the settings
// file ("vexac_services.json"; the environment variable VEXAC_SERVICES names another file) overrides
// the built-in defaults, which lie under the reserved ".invalid" domain and so reach nobody.

#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace services {

// One Google Analytics credential pair.
struct GaCredentials {
    std::string measurementId;
    std::string apiSecret;
};

struct Services {
    std::string updateService;    // "updateService": base address of the update service
    std::string helpPage;         // "helpPage": the online help page
    std::string googleAnalytics;  // "googleAnalytics": base address of the collection endpoint
    std::string sensorsAnalytics; // "sensorsAnalytics": base address of the Sensors receiver
    std::string supportEmail;     // "supportEmail"
    // "googleAnalyticsCredentials": the pairs of product codes 1 to 4, in that order.
    std::array<GaCredentials, 4> gaCredentials;
};

// The built-in defaults.
Services defaults();

// The services file's location: $VEXAC_SERVICES when set and not empty, else the settings folder's
// "vexac_services.json".
std::filesystem::path servicesFilePath();

// Reads the file at `path` over the defaults: a missing file gives the defaults; a missing key or one
// of the wrong type keeps its default; a malformed file is logged and gives the defaults. Never throws.
Services loadFrom(const std::filesystem::path& path);

// A record the reading asks for (a key of the wrong type is a warning, a file that cannot be used an
// error). Addresses with credentials never appear in it: only the file's path and a byte position.
struct Note {
    bool error = false;
    std::string text;
};
// As loadFrom, but the records are appended to `notes` instead of logged: for a reading that happens
// before the log is set up, whose records are logged once it is.
Services loadFrom(const std::filesystem::path& path, std::vector<Note>& notes);
void logNotes(const std::vector<Note>& notes);

// loadFrom(servicesFilePath()).
Services load();

} // namespace services
