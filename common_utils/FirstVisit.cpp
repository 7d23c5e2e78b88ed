/*
 * Decides which first-visit events are still due, using registry values as markers. Each event is
 * added only after its marker is written, so a failed write leaves the event to be claimed by a
 * later call.
 */
#include "common_utils/FirstVisit.hpp"

#include "util/platform.hpp"

namespace analytics {

namespace {

const std::u16string kKeyPrefix = u"SOFTWARE\\RIZODODEZUDAR\\";
const std::u16string kValueName = u"first_visit";

bool marked(const std::u16string& store) {
    // Only the presence of the value counts, not its text.
    return platform::registry::readString(kKeyPrefix + store, kValueName).has_value();
}

bool mark(const std::u16string& store) {
    return platform::registry::writeString(kKeyPrefix + store, kValueName, u"true");
}

// The store's name in the event name: each UTF-16 unit narrowed to its low byte.
std::string narrowedLowBytes(const std::u16string& text) {
    std::string result;
    for (const char16_t unit : text) {
        // U+00E9 becomes the byte E9, while U+0416 keeps only 16, so different names can narrow to
        // the same text.
        result.push_back(static_cast<char>(unit & 0xFF));
    }
    return result;
}

} // namespace

FirstVisitClaim claimFirstVisits(const std::u16string& store) {
    FirstVisitClaim claim;
    if (marked(store)) {
        return claim;
    }
    // Should the store's marker fail after this one is written, the next call yields only the
    // store's event.
    if (!marked(u"common")) {
        if (!mark(u"common")) {
            claim.complete = false;
            return claim;
        }
        claim.events.emplace_back("first_visit");
    }
    if (!mark(store)) {
        claim.complete = false;
        return claim;
    }
    claim.events.push_back("first_visit_" + narrowedLowBytes(store));
    return claim;
}

} // namespace analytics
