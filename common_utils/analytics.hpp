#pragma once
// The analytics facade: the only way the rest of the add-on reports usage. Reporting is fire-and-forget:
// callers never wait on the network and never act on a result.
//
// The facade keeps the stopwatch and the usage statistics itself and hands events to the reporting
// channels: the Google Analytics and Sensors channels that init and start set up, and one installed with
// setChannel. Without a channel (before init, after shutdown) the events are dropped after a trace
// record. Nothing here throws into the caller.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace analytics {

// A typed property value: text, 32-bit integer, float, boolean or list of texts.
using PropertyValue = std::variant<std::string, std::int32_t, float, bool, std::vector<std::string>>;
using Properties = std::unordered_map<std::string, PropertyValue>;
using TextProperties = std::unordered_map<std::string, std::string>;

// Receives the events the facade reports. Called on the caller's thread; must not block.
class Channel {
public:
    virtual ~Channel();
    // A GA-only event; `properties` absent means the event carries none (not even an empty map).
    virtual void trackGa(const std::string& name, const std::optional<TextProperties>& properties,
                         bool deferred) = 0;
    // An event for every channel.
    virtual void track(const std::string& name, const Properties& properties, bool deferred) = 0;
};

// Installs an extra channel that receives every event besides the services' channel (nullptr: none).
// Thread-safe.
void setChannel(std::shared_ptr<Channel> channel);

// Sets up the GA channel with the add-on's own client id and the product's credentials (from the
// services file) and sends the first-visit events of `hostName`. Returns 3 when the client id is
// empty, 0 when the first-visit markers could not be written, else 1.
int init(int productCode, const std::u16string& hostName);
// Records the channel mode, starts the Sensors channel with `distinctId` (the renderer-side client id)
// and `commonProperties` as super properties, re-keys the GA channel with `distinctId` (an empty one
// keeps the add-on's id), sends the first visit of the "dcc_version" store and installs the common
// properties as GA user properties. Returns 5 without "dcc_version", 0 before init, else 1.
int start(int productCode, const std::string& distinctId, const Properties& commonProperties);
// Ends the channels: queued events are sent for at most 2 seconds, transfers still running then are
// aborted, the dispatcher thread is joined. Returns 1.
int shutdown();

// GA-only events. Return 4 when the name is empty, else 1.
int track_ga(const std::string& name);
int track_ga(const std::string& name, const TextProperties& properties, bool deferred = false);
// An event for every channel. Returns 1.
int track(const std::string& name, const Properties& properties, bool deferred = false);

// The stopwatch, by an opaque key (every caller uses the null key).
void timer_start(const void* key);
// Milliseconds since the key's start; a key never started is started now (0).
std::int64_t timer_elapsed_ms(const void* key);

// Usage statistics, reported once when the add-on is unloaded. Each setter replaces the value.
void statistics_set_mesh_number(std::int32_t count);
std::int32_t statistics_mesh_number();
void statistics_set_map_formats(std::vector<std::string> formats);
void statistics_set_lights(std::int32_t count, std::vector<std::string> types);
// Sends "S_statistics" with the values stored now.
void statistics_report();

} // namespace analytics
