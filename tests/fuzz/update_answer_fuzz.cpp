// The update service's answer: any body, for any status, gives a record and never throws. An update is
// reported only for status 200, and what is reported reads back the same from an answer built of it.

#include "fuzz_support.hpp"
#include "update/UpdateCheck.hpp"

#include <nlohmann/json.hpp>

namespace {

const std::string kCurrent = "1.2.3";

void checkSameAnswer(const update::UpdateInfo& a, const update::UpdateInfo& b, const std::string& body) {
    FUZZ_CHECK(a.updateAvailable == b.updateAvailable && a.latestVersion == b.latestVersion &&
                   a.downloadAddress == b.downloadAddress && a.httpStatus == b.httpStatus &&
                   a.currentVersion == b.currentVersion,
               "the answer reads differently from its own record: " + fuzz::quoted(body));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string body(fuzz::asText(data, size));

    const update::UpdateInfo info = update::evaluateUpdateAnswer(kCurrent, 200, body);
    FUZZ_CHECK(info.httpStatus == 200 && info.currentVersion == kCurrent, "status or version changed");
    if (!info.updateAvailable) {
        FUZZ_CHECK(info.latestVersion.empty() && info.downloadAddress.empty(),
                   "texts of an answer that offers no update: " + fuzz::quoted(body));
    } else {
        // The texts came from the body's JSON: an answer made of them offers the same update.
        const nlohmann::json rebuilt = {{"code", 0},
                                        {"data",
                                         {{"canUpgrade", true},
                                          {"latestVersion", info.latestVersion},
                                          {"address", info.downloadAddress}}}};
        checkSameAnswer(info, update::evaluateUpdateAnswer(kCurrent, 200, rebuilt.dump()), body);
    }

    // The same body with any other status offers nothing.
    for (const long status : {0L, 204L, 404L, 500L}) {
        const update::UpdateInfo other = update::evaluateUpdateAnswer(kCurrent, status, body);
        FUZZ_CHECK(other.httpStatus == status && !other.updateAvailable && other.latestVersion.empty() &&
                       other.downloadAddress.empty(),
                   "status " + std::to_string(status) + " offers an update: " + fuzz::quoted(body));
    }
    return 0;
}
