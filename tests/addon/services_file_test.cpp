// The services file: every key lands in its own field, keys of the wrong type keep their defaults and
// say so without quoting the file, and the support address reaches the message that names it.

#include "DirectLinker/renderer_start.hpp"
#include "common_utils/services.hpp"
#include "shell_test_support.hpp"
#include "support/TempFolder.hpp"
#include "support/files.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class ServicesFileTest : public ::testing::Test {
protected:
    ServicesFileTest() : folder("services_file") {}

    std::filesystem::path write(const std::string& content) const {
        const std::filesystem::path file = folder.path() / "vexac_services.json";
        test_support::writeFile(file, content);
        return file;
    }

    test_support::TempFolder folder;
};

// Each service a different address, each credential pair different: a key read into another's field
// shows.
TEST_F(ServicesFileTest, EveryKeyLandsInItsOwnField) {
    const auto file = write(R"({
        "updateService": "https://update.one.test",
        "helpPage": "https://help.two.test/page",
        "googleAnalytics": "https://ga.three.test",
        "sensorsAnalytics": "https://sensors.four.test",
        "supportEmail": "help@five.test",
        "googleAnalyticsCredentials": [
            {"measurementId": "G-AAAAAAAAA1", "apiSecret": "secret-1"},
            {"measurementId": "G-AAAAAAAAA2", "apiSecret": "secret-2"},
            {"measurementId": "G-AAAAAAAAA3", "apiSecret": "secret-3"},
            {"measurementId": "G-AAAAAAAAA4", "apiSecret": "secret-4"}]})");
    std::vector<services::Note> notes;
    const services::Services read = services::loadFrom(file, notes);
    EXPECT_EQ(read.updateService, "https://update.one.test");
    EXPECT_EQ(read.helpPage, "https://help.two.test/page");
    EXPECT_EQ(read.googleAnalytics, "https://ga.three.test");
    EXPECT_EQ(read.sensorsAnalytics, "https://sensors.four.test");
    EXPECT_EQ(read.supportEmail, "help@five.test");
    for (std::size_t i = 0; i < read.gaCredentials.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        EXPECT_EQ(read.gaCredentials[i].measurementId, "G-AAAAAAAAA" + n) << i;
        EXPECT_EQ(read.gaCredentials[i].apiSecret, "secret-" + n) << i;
    }
    EXPECT_TRUE(notes.empty());
}

TEST_F(ServicesFileTest, WrongTypesKeepTheirDefaultsAndMalformedFilesAreNamedByPositionOnly) {
    const services::Services defaults = services::defaults();
    std::vector<services::Note> notes;
    const services::Services read = services::loadFrom(
        write(R"({"updateService": 7, "helpPage": "https://help.test", "supportEmail": ["x"],
                  "googleAnalyticsCredentials": {"measurementId": "G-X"}})"),
        notes);
    EXPECT_EQ(read.updateService, defaults.updateService);
    EXPECT_EQ(read.helpPage, "https://help.test");
    EXPECT_EQ(read.supportEmail, defaults.supportEmail);
    EXPECT_EQ(read.gaCredentials[0].measurementId, defaults.gaCredentials[0].measurementId);
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_FALSE(notes[0].error);
    EXPECT_NE(notes[0].text.find("\"updateService\" is not a text"), std::string::npos) << notes[0].text;

    notes.clear();
    const services::Services malformed =
        services::loadFrom(write(R"({"apiSecret": "do-not-log-me", )"), notes);
    EXPECT_EQ(malformed.updateService, defaults.updateService);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_TRUE(notes[0].error);
    EXPECT_NE(notes[0].text.find("is malformed near byte"), std::string::npos) << notes[0].text;
    EXPECT_EQ(notes[0].text.find("do-not-log-me"), std::string::npos) << notes[0].text;
}

// The renderer answers a status the add-on has no text for: the message names the services file's
// support address, or the built-in one without the file.
TEST_F(ServicesFileTest, TheUnknownErrorMessageNamesTheSupportAddress) {
    {
        shelltest::ScopedEnv file("VEXAC_SERVICES",
                                  write(R"({"supportEmail": "desk@support.test"})").string());
        EXPECT_EQ(renderlink::unknownErrorText(), "Unknown error, please email desk@support.test");
    }
    shelltest::ScopedEnv none("VEXAC_SERVICES", (folder.path() / "absent.json").string());
    EXPECT_EQ(renderlink::unknownErrorText(),
              "Unknown error, please email " + services::defaults().supportEmail);
}

} // namespace
