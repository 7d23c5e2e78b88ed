// The update check against a recording update service on 127.0.0.1: the request byte for byte, every
// answer shape and what it gives, and what the user sees of each outcome.

#include "shell_host_support.hpp"
#include "shell_test_support.hpp"
#include "sim/FakeServices.hpp"
#include "support/TempFolder.hpp"
#include "update/UpdateCheck.hpp"
#include "update/UpdatePresentation.hpp"
#include "update/Version.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Sends update checks to a fake service on loopback, and separately feeds finished results to the
// dialogs of an add-on attached to a simulated host. The first half goes from updateRequest
// through fetchUpdateInfo to an UpdateInfo, whose HTTP status and offer flag carry the outcome.
// The second half starts from hand-made UpdateInfo values, so what is shown does not depend on the
// network. There the answers to dialogs are queued before showUpdateResult is called, and the
// dialog records and opened addresses are read afterwards.
class UpdateServiceTest : public ::testing::Test {
protected:
    // The services keep their files below the folder, so the folder has to be declared, and
    // therefore built, before them.
    UpdateServiceTest() : folder("update"), services(folder.path() / "services", sim::UpdateAnswer{}) {}

    // Sets the service's answer first and then makes one blocking request, so each call is judged
    // against its own answer. The default of 2000 ms leaves loopback ample time; a test of
    // lateness passes a shorter one.
    update::UpdateInfo ask(sim::UpdateAnswer answer, long timeoutMs = 2000) {
        services.setUpdateAnswer(std::move(answer));
        // The second argument is the id that comes back as "cid" in the body checked below.
        http::Request request =
            update::updateRequest(services.baseAddress(), "6B1F2C3D4E5F60718293A4B5C6D7E8F9");
        request.timeoutMs = timeoutMs;
        return update::fetchUpdateInfo(request);
    }

    test_support::TempFolder folder;
    sim::FakeServices services;
};

TEST_F(UpdateServiceTest, RequestIsThePostTheServiceExpects) {
    // The result is dropped because only what the service recorded matters here.
    ask({});
    const auto requests = services.requests();
    ASSERT_EQ(requests.size(), 1u);
    const nlohmann::json& request = requests.front();
    EXPECT_EQ(request["method"], "POST");
    EXPECT_EQ(request["target"], "/fusion-api/upgrade/pluginUpdateAvailable");
    EXPECT_EQ(request["headers"]["content-type"], "application/json");
    // Compared as text and not as parsed JSON, so the order of the keys, the absence of spaces and
    // the quotes around "11" are all part of the expectation. The version is the one the answer
    // tests expect as currentVersion, so the two change together.
    EXPECT_EQ(request["body"],
              R"({"cid":"6B1F2C3D4E5F60718293A4B5C6D7E8F9","pluginType":"11","version":"1.0.0.0005"})");
}

// One answer of the service and the record it must give. The last four fields are the expectation;
// latest and address are empty whenever available is false.
struct AnswerCase {
    const char* name;
    int status;
    const char* body;
    long expectedStatus;
    bool available;
    const char* latest;
    const char* address;
};

// The fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class UpdateAnswers : public UpdateServiceTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(UpdateAnswers, GiveTheRecordTheUserIsShown) {
    const AnswerCase& c = GetParam();
    // The delay is zero, so the request's timeout plays no part in these cases.
    const update::UpdateInfo info = ask({c.status, c.body, 0ms});
    EXPECT_EQ(info.httpStatus, c.expectedStatus);
    EXPECT_EQ(info.updateAvailable, c.available);
    EXPECT_EQ(info.latestVersion, c.latest);
    EXPECT_EQ(info.downloadAddress, c.address);
    // The current version is filled in whatever the service answered, failures included.
    EXPECT_EQ(info.currentVersion, "1.0.0.0005");
}

// A complete offer, also used with status 404 and with a late answer: there only the status or the
// delay can be the reason that no offer results.
constexpr const char* kOffer =
    R"({"code":0,"data":{"canUpgrade":true,"latestVersion":"1.0.0.0006","address":"https://dl.vexa.invalid/s.exe"}})";

// An offer needs status 200, a code equal to zero, canUpgrade as a real boolean true, and both
// texts. A boolean code counts as a number, so false passes as 0 and true fails as 1, while the
// text "0" does not pass. With one condition unmet the version and address stay empty even if the
// body had them, and the HTTP status is still reported. The case names become test names, so they
// must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Shapes, UpdateAnswers,
    ::testing::Values(
        AnswerCase{"offer", 200, kOffer, 200, true, "1.0.0.0006", "https://dl.vexa.invalid/s.exe"},
        AnswerCase{
            "codeFalseIsZero", 200,
            R"({"code":false,"data":{"canUpgrade":true,"latestVersion":"2","address":"https://a.invalid/"}})",
            200, true, "2", "https://a.invalid/"},
        AnswerCase{"notFound", 404, kOffer, 404, false, "", ""},
        AnswerCase{"serverError", 500, "", 500, false, "", ""},
        AnswerCase{"codeOne", 200,
                   R"({"code":1,"data":{"canUpgrade":true,"latestVersion":"2","address":"https://a/"}})", 200,
                   false, "", ""},
        AnswerCase{"codeTrueIsOne", 200,
                   R"({"code":true,"data":{"canUpgrade":true,"latestVersion":"2","address":"https://a/"}})",
                   200, false, "", ""},
        AnswerCase{"codeText", 200,
                   R"({"code":"0","data":{"canUpgrade":true,"latestVersion":"2","address":"x"}})", 200, false,
                   "", ""},
        AnswerCase{"noCode", 200, R"({"data":{"canUpgrade":true,"latestVersion":"2","address":"x"}})", 200,
                   false, "", ""},
        AnswerCase{"cannotUpgrade", 200, R"({"code":0,"data":{"canUpgrade":false}})", 200, false, "", ""},
        // A version and an address do not make an offer of an answer that says there is none.
        AnswerCase{
            "cannotUpgradeWithAnOffersTexts", 200,
            R"({"code":0,"data":{"canUpgrade":false,"latestVersion":"1.0.0.0006","address":"https://a/"}})",
            200, false, "", ""},
        AnswerCase{"canUpgradeText", 200, R"({"code":0,"data":{"canUpgrade":"true"}})", 200, false, "", ""},
        AnswerCase{"noAddress", 200, R"({"code":0,"data":{"canUpgrade":true,"latestVersion":"1.0.0.0006"}})",
                   200, false, "", ""},
        AnswerCase{"noLatestVersion", 200, R"({"code":0,"data":{"canUpgrade":true,"address":"https://a/"}})",
                   200, false, "", ""},
        AnswerCase{"addressNotText", 200,
                   R"({"code":0,"data":{"canUpgrade":true,"latestVersion":"2","address":7}})", 200, false, "",
                   ""},
        AnswerCase{"noData", 200, R"({"code":0})", 200, false, "", ""},
        AnswerCase{"malformed", 200, R"({"code":0,"data":{)", 200, false, "", ""},
        AnswerCase{"notJson", 200, "<html>maintenance</html>", 200, false, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateServiceTest, AnAnswerPastTheTimeoutIsNoAnswer) {
    // The service holds its answer far longer than the request may take; the fixture's stop ends it.
    const update::UpdateInfo info = ask({200, kOffer, 60000ms}, 200);
    // Status 0 means that no HTTP answer came; the service's 200 must not appear, because it was
    // not received in time.
    EXPECT_EQ(info.httpStatus, 0);
    EXPECT_FALSE(info.updateAvailable);
}

TEST_F(UpdateServiceTest, AnOfflineServiceIsNoAnswer) {
    // Stopped before the request is made, so the address leads to a service that no longer
    // answers. The empty id does not matter, as nobody reads the body.
    services.stop();
    http::Request request = update::updateRequest(services.baseAddress(), "");
    const update::UpdateInfo info = update::fetchUpdateInfo(request);
    EXPECT_EQ(info.httpStatus, 0);
    EXPECT_FALSE(info.updateAvailable);
}

// What the user sees of an outcome, on the linked add-on in the simulated host.
class UpdatePresentationTest : public ::testing::Test {
protected:
    // The initializers run in the order of the members' declaration. The fake opener's folder is
    // put in front of PATH before the host exists, so a lookup by name finds the fake opener first
    // and a test does not start a real browser.
    UpdatePresentationTest()
        : folder("update_ui"), services(folder.path() / "services", sim::UpdateAnswer{}),
          searchPath("PATH", services.openerFolder().string() + ":" + std::string(std::getenv("PATH"))),
          host(shelltest::savedProjectIn3DWindow()) {
        host.attach(shelltest::linkedAddOn());
    }

    // Returns a copy, so dialogs shown later do not change a list already taken.
    std::vector<sim::DialogRecord> dialogs() { return host.responder().records(); }

    test_support::TempFolder folder;
    sim::FakeServices services;
    shelltest::ScopedEnv searchPath;
    sim::Host host;
};

// Builds a result without a request. The values are positional: current version, latest version,
// address, offer flag, status. Without an offer both texts are empty, as fetchUpdateInfo leaves
// them.
update::UpdateInfo answered(long status, bool available) {
    return update::UpdateInfo{"1.0.0.0005", available ? "1.0.0.0006" : "",
                              available ? "https://dl.vexa.invalid/s" : "", available, status};
}

// A finished result, whether the user asked for the check, and the dialog that must follow. The
// text is compared with the dialog's first text only.
struct PresentationCase {
    const char* name;
    update::UpdateInfo info;
    bool explicitRequest;
    std::int16_t dialog; // 0: nothing shown
    const char* title;
    const char* text;
};

class UpdateOutcomes : public UpdatePresentationTest,
                       public ::testing::WithParamInterface<PresentationCase> {};

TEST_P(UpdateOutcomes, ShowWhatTheUserMustSee) {
    const PresentationCase& c = GetParam();
    // Only the offer has a choice to make. Its answer must be queued before the call below shows
    // the dialog, and choosing the second button keeps the download out of this test.
    if (c.dialog == 32600) {
        host.responder().queueAnswer(sim::Answer{sim::Answer::Kind::Click, 2, ""}); // "Update Later"
    }
    update::showUpdateResult(c.explicitRequest, c.info);
    const auto records = dialogs();
    // Silence is an expected outcome too; the title and text of such a case are not looked at.
    if (c.dialog == 0) {
        EXPECT_TRUE(records.empty());
        return;
    }
    // Asserted, not just expected, because the lines below index into the list.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].id, c.dialog);
    EXPECT_EQ(records[0].title, c.title);
    ASSERT_FALSE(records[0].texts.empty());
    EXPECT_EQ(records[0].texts[0], c.text);
}

// A status other than 200 is reported with its number appended, so no answer reads "Network
// error.0", and it is shown for automatic checks as well. Being up to date is told only to a user
// who asked; the automatic check then shows nothing. An offer appears even without a request.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, UpdateOutcomes,
    ::testing::Values(
        PresentationCase{"noAnswerExplicit", answered(0, false), true, 32610, "Error", "Network error.0"},
        PresentationCase{"noAnswerAutomatic", answered(0, false), false, 32610, "Error", "Network error.0"},
        PresentationCase{"notFound", answered(404, false), true, 32610, "Error", "Network error.404"},
        PresentationCase{"newestExplicit", answered(200, false), true, 32602, "Notice",
                         "This is already the newest version:1.0.0.0005"},
        PresentationCase{"newestAutomatic", answered(200, false), false, 0, "", ""},
        PresentationCase{
            "offer", answered(200, true), false, 32600, "CheckUpdate",
            "Newest Vexa Sync Version Available: 1.0.0.0006\nCurrent Vexa Sync Version: 1.0.0.0005"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdatePresentationTest, OfferNamesItsButtons) {
    update::showUpdateResult(true, answered(200, true));
    const auto records = dialogs();
    ASSERT_EQ(records.size(), 1u);
    // The order is part of the rule: the tests click by position, 1 for "Update Now" and 2 for
    // "Update Later".
    EXPECT_EQ(records[0].buttons, (std::vector<std::string>{"Update Now", "Update Later"}));
}

// Addresses from the service's answer reach the browser only as http(s) addresses of a sane length,
// whole; anything else is refused with a message and nothing is started.
struct AddressCase {
    const char* name;
    std::string address;
    // True when the opener must receive the address; false when a second dialog must refuse it.
    bool opened;
};

class DownloadAddresses : public UpdatePresentationTest, public ::testing::WithParamInterface<AddressCase> {};

TEST_P(DownloadAddresses, AreOpenedOnlyWhenSafe) {
    const AddressCase& c = GetParam();
    update::UpdateInfo info = answered(200, true);
    // Only the address differs between the cases; the rest stays a valid offer, so the first
    // dialog is the same for each.
    info.downloadAddress = c.address;
    host.responder().queueAnswer(sim::Answer{sim::Answer::Kind::Click, 1, ""}); // "Update Now"
    update::showUpdateResult(true, info);
    const auto records = dialogs();
    ASSERT_GE(records.size(), 1u);
    // The offer itself is accepted in both branches: the address is judged after the click, not
    // before the dialog.
    EXPECT_EQ(records[0].outcome, "accept");
    if (c.opened) {
        ASSERT_EQ(records.size(), 1u);
        // The opener runs detached: a bounded wait for its record.
        std::vector<std::string> opened;
        // At most 250 waits of 20 ms, about 5 seconds, ending as soon as a record appears.
        for (int i = 0; i < 250 && opened.empty(); ++i) {
            std::this_thread::sleep_for(20ms);
            opened = services.openedAddresses();
        }
        // The whole list is compared, so a cut or altered address fails, and so does a second one
        // recorded by then.
        EXPECT_EQ(opened, std::vector<std::string>{c.address});
    } else {
        ASSERT_EQ(records.size(), 2u);
        // The same dialog as for network errors, so its text is what tells the two apart.
        EXPECT_EQ(records[1].id, 32610);
        EXPECT_EQ(records[1].texts.at(0), "The web address cannot be opened.");
        std::this_thread::sleep_for(100ms); // an opener started by mistake would have written by now
        EXPECT_TRUE(services.openedAddresses().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, DownloadAddresses,
    ::testing::Values(
        AddressCase{"https", "https://dl.vexa.invalid/setup.exe?v=1.0.0.0006&x=a;b", true},
        AddressCase{"http", "http://dl.vexa.invalid/setup.exe", true},
        AddressCase{"longestAllowed", "https://dl.vexa.invalid/" + std::string(2048 - 24, 'a'), true},
        AddressCase{"file", "file:///etc/passwd", false},
        AddressCase{"javascript", "javascript:alert(1)", false}, AddressCase{"path", "/usr/bin/xterm", false},
        AddressCase{"fiveThousand", "https://dl.vexa.invalid/" + std::string(5000 - 24, 'a'), false},
        AddressCase{"empty", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
