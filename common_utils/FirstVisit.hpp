#pragma once
// The first-visit markers in the current user's registry: "first_visit" = "true" under
// "SOFTWARE\RIZODODEZUDAR\<store>", for the store "common" (shared by every product of the maker) and
// for each store the add-on names (the host's name, the host's version).

#include <string>
#include <vector>

namespace analytics {

struct FirstVisitClaim {
    std::vector<std::string> events; // to send, in order
    bool complete = true;            // false: a marker could not be written (the step stopped there)
};

// Claims the first visit of `store`: "first_visit" when "common" was not marked yet, then
// "first_visit_<store>"; nothing when the store is marked already. Each event is claimed once its
// marker is written; a marker that cannot be written ends the step (markers already written stay).
FirstVisitClaim claimFirstVisits(const std::u16string& store);

} // namespace analytics
