#pragma once
// The scenario checks of the fake services: requests they received and web addresses opened.

#include "sim/FakeServices.hpp"
#include "sim/Scenario.hpp"

namespace sim::services_checks {

// Throws HostError when the check does not hold (or no fake services run). A request or an opened
// address expected to be there is waited for (a few seconds at most): the add-on sends and opens in the
// background.
void expectRequest(const FakeServices* services, const step::ExpectRequest& check);
void expectOpened(const FakeServices* services, const step::ExpectOpened& check);

} // namespace sim::services_checks
