// The Google Analytics channel's requests as the collection endpoint receives them: the batch of each
// event (companion first), the body byte for byte, the split of large batches, and the property texts.

#include "comma_locale.hpp"
#include "common_utils/GAManager.hpp"
#include "common_utils/property_text.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace {

using analytics::EventParams;
using analytics::TextProperties;

// One row pairs an event and its own properties with the exact JSON text expected. An absent
// property map and an empty one are different inputs: with std::nullopt the event carries only
// engagement_time_msec, while an empty map still receives the user properties.
struct BatchCase {
    const char* name;
    const char* event;
    std::optional<TextProperties> properties;
    const char* body; // the request body for client id "CID" and user property "env" = "CN"
};

class GaBatches : public ::testing::TestWithParam<BatchCase> {};

// Each row goes through both steps: gaBatch puts the companion event in front and merges the user
// properties, then gaBody turns the batch into text. A property the event already has wins over
// the user property of the same name, so the S_start row keeps "env" as "US" although "CN" is
// passed in.
TEST_P(GaBatches, AreTheBodiesTheEndpointReceives) {
    const BatchCase& c = GetParam();
    const auto batch = analytics::gaBatch(c.event, c.properties, {{"env", "CN"}, {"if_live", "1"}});
    // The comparison is by text, not by parsed JSON, so key order counts. The keys stand in sorted
    // order, for example "duration", "engagement_time_msec", "env", whatever order the row lists
    // them in.
    EXPECT_EQ(analytics::gaBody("CID", batch), c.body);
}

// The event name picks the companion: P_ac_ events get P_ac_any_except_launch, S_ events get
// any_except_launch, the first_visit events get first_any_except_launch, and P_ac_launch gets
// none. A companion carries only engagement_time_msec, even when its event has properties. Each
// space in a value becomes one underscore, so two spaces give two, but the key "a key" keeps its
// space.
INSTANTIATE_TEST_SUITE_P(
    Catalogue, GaBatches,
    ::testing::Values(
        BatchCase{
            "launchHasNoCompanion", "P_ac_launch",
            TextProperties{{"dcc_version", "28"}, {"dcc_language", "English"}, {"p_version", "1.0.0.0005"}},
            R"({"client_id":"CID","events":[{"name":"P_ac_launch","params":{"dcc_language":"English",)"
            R"("dcc_version":"28","engagement_time_msec":1,"env":"CN","if_live":"1","p_version":"1.0.0.0005"}}]})"},
        BatchCase{
            "withoutPropertiesNoUserProperties", "P_ac_settings", std::nullopt,
            R"({"client_id":"CID","events":[{"name":"P_ac_any_except_launch","params":{"engagement_time_msec":1}},)"
            R"({"name":"P_ac_settings","params":{"engagement_time_msec":1}}]})"},
        BatchCase{
            "emptyMapGetsUserProperties", "P_ac_export_vxa", TextProperties{},
            R"({"client_id":"CID","events":[{"name":"P_ac_any_except_launch","params":{"engagement_time_msec":1}},)"
            R"({"name":"P_ac_export_vxa","params":{"engagement_time_msec":1,"env":"CN","if_live":"1"}}]})"},
        BatchCase{
            "sEventCompanion", "S_start",
            TextProperties{
                {"duration", "1234"}, {"operation", "sync"}, {"vexa_version", "2.7.0"}, {"env", "US"}},
            R"({"client_id":"CID","events":[{"name":"any_except_launch","params":{"engagement_time_msec":1}},)"
            R"({"name":"S_start","params":{"duration":"1234","engagement_time_msec":1,"env":"US","if_live":"1",)"
            R"("operation":"sync","vexa_version":"2.7.0"}}]})"},
        BatchCase{
            "firstVisit", "first_visit", std::nullopt,
            R"({"client_id":"CID","events":[{"name":"first_any_except_launch","params":{"engagement_time_msec":1}},)"
            R"({"name":"first_visit","params":{"engagement_time_msec":1}}]})"},
        BatchCase{
            "firstVisitOfAStore", "first_visit_Archicad", std::nullopt,
            R"({"client_id":"CID","events":[{"name":"first_any_except_launch","params":{"engagement_time_msec":1}},)"
            R"({"name":"first_visit_Archicad","params":{"engagement_time_msec":1}}]})"},
        BatchCase{
            "spacesInNamesAndValuesOnly", "S_management",
            TextProperties{{"operation", "uninstall  cancel"}, {"a key", "b c"}},
            R"({"client_id":"CID","events":[{"name":"any_except_launch","params":{"engagement_time_msec":1}},)"
            R"({"name":"S_management","params":{"a key":"b_c","engagement_time_msec":1,"env":"CN","if_live":"1",)"
            R"("operation":"uninstall__cancel"}}]})"},
        BatchCase{
            "deferredStopLooksLikeAnyOther", "P_ac_stop", TextProperties{{"stop_click", ""}},
            R"({"client_id":"CID","events":[{"name":"P_ac_any_except_launch","params":{"engagement_time_msec":1}},)"
            R"({"name":"P_ac_stop","params":{"engagement_time_msec":1,"env":"CN","if_live":"1","stop_click":""}}]})"}),
    [](const auto& info) { return std::string(info.param.name); });

// Reduces a request body to its event names in sending order, so the split test can compare whole
// batches without spelling out their parameters.
std::vector<std::string> eventNames(const std::string& body) {
    std::vector<std::string> names;
    const nlohmann::json parsed = nlohmann::json::parse(body);
    for (const auto& event : parsed["events"]) {
        names.push_back(event["name"]);
    }
    return names;
}

TEST(GaRequests, CarryTheMeasurementIdAndSecretInTheAddress) {
    // The secret comes before the measurement id here, but after it in the address. Both are plain
    // text, so swapping them would still compile and only the address check would show it.
    const analytics::GaState state{"CID", "secret_22_characters_x", "G-ABCDEFGHIJ", {}};
    const auto requests = analytics::gaRequests("http://127.0.0.1:9", state, {{"P_ac_launch", std::nullopt}});
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].url,
              "http://127.0.0.1:9/mp/collect?measurement_id=G-ABCDEFGHIJ&api_secret=secret_22_characters_x");
    EXPECT_EQ(requests[0].headers,
              (std::vector<std::pair<std::string, std::string>>{{"content-type", "application/json"}}));
    EXPECT_EQ(requests[0].timeoutMs, 1000);
}

// Twenty events still fit one request; from 21 on the list is halved until each part fits. Order
// within a part is kept, but the part with the later events is sent first.
TEST(GaRequests, SplitMoreThanTwentyEventsSecondHalfFirst) {
    std::vector<EventParams> events;
    for (int i = 0; i < 45; ++i) {
        // The number in the name is the event's index, so a body's names show which slice of the
        // list it holds.
        events.push_back({"e" + std::to_string(i), std::nullopt});
    }
    const analytics::GaState state{"CID", "s", "G-1", {}};
    // Builds the requests for the first count events, at most the 45 made above, and returns one
    // name list for each request. The lists hold no companions, because gaRequests sends the
    // events as given and only gaBatch adds them.
    const auto names = [&](std::size_t count) {
        std::vector<std::vector<std::string>> bodies;
        for (const auto& request : analytics::gaRequests(
                 "http://h", state, std::vector<EventParams>(events.begin(), events.begin() + count))) {
            bodies.push_back(eventNames(request.body));
        }
        return bodies;
    };
    // The range is half open: range(10, 21) gives e10 to e20, eleven names.
    const auto range = [](int from, int to) {
        std::vector<std::string> out;
        for (int i = from; i < to; ++i) {
            out.push_back("e" + std::to_string(i));
        }
        return out;
    };
    EXPECT_EQ(names(20), (std::vector<std::vector<std::string>>{range(0, 20)}));
    // 21 / 2 rounds down to 10, so the first half is e0 to e9 and the second half takes the odd
    // event.
    EXPECT_EQ(names(21), (std::vector<std::vector<std::string>>{range(10, 21), range(0, 10)}));
    // 45: halves of 23 (split again into 12 + 11) and 22 (11 + 11), each second half first.
    EXPECT_EQ(names(45), (std::vector<std::vector<std::string>>{range(33, 45), range(22, 33), range(11, 22),
                                                                range(0, 11)}));
}

struct TextCase {
    const char* name;
    analytics::PropertyValue value;
    const char* text;
};

class PropertyTexts : public ::testing::TestWithParam<TextCase> {};

// A text passes through unchanged here, "a b" with its space; the underscores seen in the request
// bodies come from a later step.
TEST_P(PropertyTexts, AreTheGaChannelsTexts) {
    EXPECT_EQ(analytics::propertyText(GetParam().value), GetParam().text);
}

// Floats have six decimals, booleans become 1 or 0, and a list becomes compact JSON, with "[]" for
// an empty one.
INSTANTIATE_TEST_SUITE_P(Values, PropertyTexts,
                         ::testing::Values(TextCase{"text", std::string("a b"), "a b"},
                                           TextCase{"integer", std::int32_t{-1234}, "-1234"},
                                           TextCase{"float", 1.5f, "1.500000"},
                                           TextCase{"smallFloat", 0.25f, "0.250000"},
                                           TextCase{"true", true, "1"}, TextCase{"false", false, "0"},
                                           TextCase{"list", std::vector<std::string>{"png"}, R"(["png"])"},
                                           TextCase{"emptyList", std::vector<std::string>{}, "[]"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PropertyTexts, DoNotFollowTheProcessLocale) {
    // Declared outside the block so that the comparisons run after the locale guard is gone.
    std::string text, integer;
    {
        const shelltest::ScopedCommaLocale commaLocale;
        if (!commaLocale.isActive()) {
            GTEST_SKIP() << "no locale with a decimal comma is installed (scripts/setup.sh makes one)";
        }
        // Formatting that followed the locale would give "1,500000" here, and 1234567 has enough
        // digits to show group separators as well.
        text = analytics::propertyText(1.5f);
        integer = analytics::propertyText(std::int32_t{1234567});
    }
    EXPECT_EQ(text, "1.500000");
    EXPECT_EQ(integer, "1234567");
}

TEST(GaBody, ReplacesInvalidUtf8InsteadOfThrowing) {
    std::string body;
    // The bytes FF and FE can't occur in valid UTF-8, and nlohmann's dump throws on such text by
    // default. ASSERT stops the test on a throw, so the search below never runs on an empty body.
    ASSERT_NO_THROW(
        body = analytics::gaBody("CID", {{"S_x", TextProperties{{"name", std::string("ab\xff\xfe")}}}}));
    // EF BF BD is U+FFFD, the replacement character; finding it right after "ab" shows that the
    // valid part of the text survives.
    EXPECT_NE(body.find("ab\xEF\xBF\xBD"), std::string::npos);
}

} // namespace
