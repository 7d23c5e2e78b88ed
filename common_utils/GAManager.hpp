#pragma once
// The Google Analytics channel: Measurement Protocol batches built from the add-on's events. Pure
// building here; the facade keeps the channel's state and hands the requests to the dispatcher.

#include "common_utils/HttpClient.hpp"
#include "common_utils/analytics.hpp"

#include <optional>
#include <string>
#include <vector>

namespace analytics {

// One GA event; an event without a property map differs from one with an empty map: only the latter
// receives the user properties.
struct EventParams {
    std::string name;
    std::optional<TextProperties> properties;
};

// The channel's keys and user properties.
struct GaState {
    std::string clientId;
    std::string apiSecret;
    std::string measurementId; // empty: not set up (or shut down)
    TextProperties userProperties;
};

// The events one report sends: the companion "<prefix>any_except_launch" (none for a "launch" event)
// and the event itself, which receives every user property it does not carry itself.
std::vector<EventParams> gaBatch(const std::string& name, const std::optional<TextProperties>& properties,
                                 const TextProperties& userProperties);

// The JSON body of one request: "client_id" and "events", each with its name and "params" (spaces in
// names and values turned into "_", "engagement_time_msec" = 1). Compact, keys in ascending order.
std::string gaBody(const std::string& clientId, const std::vector<EventParams>& events);

// The requests of a batch, in sending order: more than 20 events are split at n/2 and the second half
// goes first (recursively).
std::vector<http::Request> gaRequests(const std::string& baseAddress, const GaState& state,
                                      const std::vector<EventParams>& events);

} // namespace analytics
