#pragma once
// The analytics facade: the only way the rest of the add-on reports usage. Reporting is fire-and-forget:
// callers never wait on the network and never act on a result.
//
// The facade keeps the stopwatch and the usage statistics itself and hands events to the reporting
// channel installed with setChannel (the Google Analytics and Sensors clients). Without a channel the
// events are dropped after a trace record.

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

// Installs the reporting channel (nullptr: none). Thread-safe.
void setChannel(std::shared_ptr<Channel> channel);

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

} // namespace analytics
