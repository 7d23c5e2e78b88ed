// The stand-in's configuration: defaults, status sequences, accepted installation folders, changes
// while the process runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "StandinFixture.hpp"
#include "support/files.hpp"

namespace {

using renderer_test::StandinTest;

// The buffer holds 33 units whatever capacity is passed, so the capacity must not exceed that. It
// starts as all NULs, which gives an empty text if nothing is written. Copying unit by unit to
// char is right for ASCII texts only.
std::string versionText(std::int32_t capacity = 33) {
    std::u16string buffer(33, u'\0');
    renderer::rendererLibrary().VexaGetRenderVersion(buffer.data(), capacity);
    return std::string(buffer.begin(), std::find(buffer.begin(), buffer.end(), u'\0'));
}

// Room for 32 hexadecimal digits and the NUL; the zeroed buffer reads as an empty text if nothing
// is written.
std::string clientId() {
    char buffer[33] = {};
    renderer::rendererLibrary().VexaGetCid(buffer, 33);
    return buffer;
}

// Each unit is narrowed to one char, so the path comes out right only when it is plain ASCII.
std::filesystem::path logFolder() {
    std::u16string buffer(1024, u'\0');
    renderer::rendererLibrary().VexaGetLogDir(buffer.data(), 1024);
    return std::filesystem::path(std::string(buffer.begin(), std::find(buffer.begin(), buffer.end(), u'\0')));
}

// The arguments are the same for all calls, since the tests look only at the status that comes
// back.
std::int32_t initMeshSyncClient() {
    return renderer::rendererLibrary().VexaInitMeshSyncClient("127.0.0.1", 12121, 300000, "Archicad");
}

using StandinConfigTest = StandinTest;

TEST_F(StandinConfigTest, WithoutConfigurationPlaysARunningRecentRenderer) {
    // The status is the return value. The variable merely gives the call somewhere to point to,
    // and its content is not checked.
    std::int32_t scratch = 0;
    EXPECT_EQ(lib().GetVexaRenderStatus(&scratch), 4);
    EXPECT_EQ(versionText(), "2.7.0.1234");
    EXPECT_EQ(lib().StartLinkVexaRender(u"/p/house.pln"), 0);
    EXPECT_EQ(initMeshSyncClient(), 0);
    // Connecting needs a session that exists, so one is created for the call.
    EXPECT_EQ(lib().VexaProcessedSyncConnect(lib().CreateSession()), 0);

    const std::string cid = clientId();
    // The length has to be checked as well, because all_of is true for an empty text. The digits
    // are taken as unsigned char, since isxdigit is undefined for negative values.
    EXPECT_EQ(cid.size(), 32u);
    EXPECT_TRUE(std::all_of(cid.begin(), cid.end(), [](unsigned char c) { return std::isxdigit(c) != 0; }))
        << cid;

    const auto logs = logFolder();
    EXPECT_EQ(logs.filename(), "vexa_logs");
    EXPECT_TRUE(std::filesystem::is_directory(logs)) << "the renderer keeps its log folder in existence";
}

TEST_F(StandinConfigTest, ConfiguredAnswers) {
    const auto logs = folder / "logs";
    configure({{"renderStatus", 1},
               {"version", "3.1.0.77"},
               {"clientId", "00112233445566778899aabbccddeeff"},
               {"logFolder", "logs"}}); // relative to the configuration file
    std::int32_t scratch = 0;
    EXPECT_EQ(lib().GetVexaRenderStatus(&scratch), 1);
    EXPECT_EQ(versionText(), "3.1.0.77");
    EXPECT_EQ(clientId(), "00112233445566778899aabbccddeeff");
    // A relative logFolder is resolved against the folder of the configuration file, not the
    // working directory, and asking for it is enough for the folder to exist afterwards.
    EXPECT_EQ(logFolder(), logs);
    EXPECT_TRUE(std::filesystem::is_directory(logs));
}

TEST_F(StandinConfigTest, TextsAreCutToTheCallersCapacityWithTheirNul) {
    configure({{"version", "2.7.0.1234"}});
    std::u16string buffer(8, u'#');
    // Capacity 4 leaves room for "2.7" and the NUL; the four units behind them must keep their
    // filling. The expected text is built with an explicit length of 8, because it would otherwise
    // end at its embedded NUL.
    lib().VexaGetRenderVersion(buffer.data(), 4);
    EXPECT_EQ(buffer, std::u16string(u"2.7\0####", 8));

    char cid[8];
    std::fill(std::begin(cid), std::end(cid), '#');
    // Capacity 5 gives four characters and the NUL. No clientId is configured here, so these are
    // the first four of the default one.
    lib().VexaGetCid(cid, 5);
    EXPECT_EQ(std::string(cid, 8), std::string("7d3f\0###", 8));

    lib().VexaGetRenderVersion(buffer.data(), 0); // no room even for the NUL: untouched
    EXPECT_EQ(buffer, std::u16string(u"2.7\0####", 8));
}

// One configuration key with the value to set, the call that uses it up and the answers expected
// from calling it repeatedly. The value is a single code or a list of codes.
struct SequenceCase {
    const char* key;
    nlohmann::json value;
    std::function<std::int32_t()> call;
    std::vector<std::int32_t> expected;
};

TEST_F(StandinConfigTest, StatusCodesFollowTheirSequenceAndTheLastRepeats) {
    // A list is played once and its last code then repeats: {6, 0} asked four times gives 6, 0, 0,
    // 0. A single number acts as a list of one, so 3 gives 3, 3, 3.
    const std::vector<SequenceCase> cases = {
        {"initMeshSyncStatus", {6, 0}, initMeshSyncClient, {6, 0, 0, 0}},
        {"initMeshSyncStatus", 3, initMeshSyncClient, {3, 3, 3}},
        {"startLinkStatus",
         {1, 2, 0},
         [] { return renderer::rendererLibrary().StartLinkVexaRender(u"/p/a.pln"); },
         {1, 2, 0, 0}},
        {"connectStatus",
         {8, 6, 0},
         [] {
             // The session is kept between the calls of one case, so that repeated connects go to
             // the same one. Since vexa_standin::reset() may have dropped it, the text "null" from
             // sessionJson means that a new one must be created.
             static renderer::Session session = 0;
             if (session == 0 || vexa_standin::sessionJson(session) == "null") {
                 session = renderer::rendererLibrary().CreateSession();
             }
             return renderer::rendererLibrary().VexaProcessedSyncConnect(session);
         },
         {8, 6, 0, 0}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(std::string(testCase.key) + " = " + testCase.value.dump());
        configure({{testCase.key, testCase.value}});
        // The reset comes after the file is written, so the case starts at the first code of its
        // own configuration and carries nothing over from the case before.
        vexa_standin::reset();
        std::vector<std::int32_t> answers;
        for (std::size_t i = 0; i < testCase.expected.size(); ++i) {
            answers.push_back(testCase.call());
        }
        // The answers are compared as a whole list, which shows the complete order when one of
        // them is wrong.
        EXPECT_EQ(answers, testCase.expected);
    }
}

TEST_F(StandinConfigTest, SequencesAreIndependentOfEachOther) {
    configure({{"initMeshSyncStatus", {3, 0}}, {"startLinkStatus", {5, 0}}});
    // The calls are interleaved on purpose. With one position shared by both keys, the first mesh
    // sync call would already find the second entry and answer 0 instead of 3.
    EXPECT_EQ(lib().StartLinkVexaRender(u"/p/a.pln"), 5);
    EXPECT_EQ(initMeshSyncClient(), 3);
    EXPECT_EQ(lib().StartLinkVexaRender(u"/p/a.pln"), 0);
    EXPECT_EQ(initMeshSyncClient(), 0);
}

TEST_F(StandinConfigTest, RewrittenFileTakesEffectAtOnceAndRestartsItsSequences) {
    configure({{"initMeshSyncStatus", {6, 0}}, {"renderStatus", 4}});
    EXPECT_EQ(initMeshSyncClient(), 6);
    EXPECT_EQ(initMeshSyncClient(), 0);

    // Same size, written within the same time-stamp tick: the content decides.
    configure({{"initMeshSyncStatus", {8, 0}}, {"renderStatus", 0}});
    std::int32_t scratch = 0;
    EXPECT_EQ(lib().GetVexaRenderStatus(&scratch), 0);
    // The sequence had already reached its second entry. Getting 8 and not 0 shows that the new
    // content starts at its first entry again.
    EXPECT_EQ(initMeshSyncClient(), 8);
    EXPECT_EQ(initMeshSyncClient(), 0);
}

TEST_F(StandinConfigTest, ReloadRestartsTheSequencesOfAnUnchangedFile) {
    configure({{"initMeshSyncStatus", {6, 0}}});
    EXPECT_EQ(initMeshSyncClient(), 6);
    EXPECT_EQ(initMeshSyncClient(), 0);
    // The file has not changed, so its content alone gives no reason to start over; the explicit
    // reload does, and the answer goes from 0 back to 6.
    vexa_standin::reloadConfig();
    EXPECT_EQ(initMeshSyncClient(), 6);
}

TEST_F(StandinConfigTest, UnreadableConfigurationKeepsTheLastGoodOneAndIsJournaled) {
    configure({{"renderStatus", 1}, {"initMeshSyncStatus", {6, 0}}});
    EXPECT_EQ(initMeshSyncClient(), 6);

    // Integers beyond 32 bits are refused, not cut: 4294967296 would read as 0, success.
    const std::vector<std::string> badDocuments = {R"({"renderStatus": 4,)",
                                                   R"({"renderStatuz": 4})",
                                                   R"({"initMeshSyncStatus": []})",
                                                   R"({"initMeshSyncStatus": "6"})",
                                                   R"([4])",
                                                   R"({"renderStatus": 4294967296})",
                                                   R"({"initMeshSyncStatus": [4294967296]})",
                                                   R"({"initMeshSyncStatus": -2147483649})",
                                                   R"({"unknownSessionConnectStatus": 18446744073709551615})",
                                                   R"({"callDelayMs": 18446744073709551615})",
                                                   R"({"renderStatus": 1e309})"};
    for (const auto& bad : badDocuments) {
        SCOPED_TRACE(bad);
        test_support::writeFile(configFile, bad);
        std::int32_t scratch = 0;
        EXPECT_EQ(lib().GetVexaRenderStatus(&scratch), 1);
        EXPECT_EQ(initMeshSyncClient(), 0) << "the sequence goes on where it was";
        const auto errors = calls("ConfigError");
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors.back().at("file"), configFile.string());
    }
    EXPECT_EQ(calls("ConfigError").size(), badDocuments.size()) << "each bad content is reported once";
}

TEST_F(StandinConfigTest, ConfigurationErrorsAreShownOnTheConsoleToo) {
    test_support::writeFile(configFile, R"({"renderStatuz": 4})");
    ::setenv("VEXA_STANDIN_CONFIG", configFile.c_str(), 1);
    ::testing::internal::CaptureStderr();
    std::int32_t scratch = 0;
    lib().GetVexaRenderStatus(&scratch);
    const std::string console = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(console.find(configFile.string()), std::string::npos) << console;
    EXPECT_NE(console.find("unknown key \"renderStatuz\""), std::string::npos) << console;

    // The state names the last problem, for a host that must not pass a run on a bad configuration.
    const auto error = nlohmann::json::parse(vexa_standin::stateJson()).at("configError");
    EXPECT_EQ(error.at("file"), configFile.string());
    EXPECT_EQ(error.at("message"), "unknown key \"renderStatuz\"");
    configure({{"renderStatus", 4}});
    vexa_standin::reset();
    EXPECT_TRUE(nlohmann::json::parse(vexa_standin::stateJson()).at("configError").is_null());
}

TEST_F(StandinConfigTest, ConfigurationThatIsNoRegularFileOrTooLargeMeansDefaults) {
    const auto fifo = folder / "fifo.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto large = folder / "large.json";
    test_support::writeFile(large, R"({"renderStatus": 1, "version": ")" + std::string(2 << 20, 'x') + "\"}");
    // The reads must not block on the FIFO nor take in the device's endless zeros.
    for (const std::filesystem::path& file : {fifo, std::filesystem::path("/dev/zero"), folder, large}) {
        SCOPED_TRACE(file.string());
        ::setenv("VEXA_STANDIN_CONFIG", file.c_str(), 1);
        vexa_standin::reset(); // reads the file again, and journals its problem once
        std::int32_t scratch = 0;
        EXPECT_EQ(lib().GetVexaRenderStatus(&scratch), 4);
        const auto errors = calls("ConfigError");
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors.front().at("file"), file.string());
    }
}

TEST_F(StandinConfigTest, MissingConfigurationFileMeansDefaults) {
    ::setenv("VEXA_STANDIN_CONFIG", (folder / "absent.json").c_str(), 1);
    std::int32_t scratch = 0;
    EXPECT_EQ(lib().GetVexaRenderStatus(&scratch), 4);
    // A configured path without a file behind it is reported, although the defaults apply and the
    // calls go on working.
    EXPECT_EQ(calls("ConfigError").size(), 1u);
}

TEST_F(StandinConfigTest, InstallationFolderIsAcceptedByNameOrByItsMarkerFile) {
    const auto marked = folder / "Vexa Render 2";
    std::filesystem::create_directories(marked);
    test_support::writeFile(marked / "VexaRender.exe", "");
    const auto unmarked = folder / "elsewhere";
    std::filesystem::create_directories(unmarked);
    configure({{"installationFolders", {"/opt/Vexa Render", "C:\\Program Files\\Vexa"}}});

    const std::vector<std::pair<std::string, bool>> cases = {
        {"/opt/Vexa Render", true},
        {"/opt/Vexa Render/", true},
        {"/opt/./Vexa Render", true},
        {"/opt/tools/../Vexa Render", true},
        {"\\opt\\Vexa Render", true},
        {"C:/Program Files/Vexa/", true},
        {"/opt/Vexa", false},
        {"/opt/Vexa Render\n", false}, // a line end read with the installation file's line
        {"/opt/vexa render", false},
        {"", false},
        {marked.string(), true},
        {marked.string() + "/", true},
        {unmarked.string(), false},
        {(marked / "VexaRender.exe").string(), false},
    };
    for (const auto& [text, accepted] : cases) {
        const std::u16string folderText(text.begin(), text.end());
        EXPECT_EQ(lib().SetVexaRenderPath(folderText.c_str()), accepted) << '"' << text << '"';
    }
    const auto state = nlohmann::json::parse(vexa_standin::stateJson());
    EXPECT_EQ(state.at("renderPath"), marked.string()) << "the last accepted folder, normalised";
}

TEST_F(StandinConfigTest, MarkerRuleCanBeSwitchedOff) {
    test_support::writeFile(folder / "VexaRender.exe", "");
    configure({{"installationMarker", ""}});
    EXPECT_FALSE(lib().SetVexaRenderPath(folder.u16string().c_str()));
    configure({{"installationMarker", "Vexa.bin"}});
    test_support::writeFile(folder / "Vexa.bin", "");
    EXPECT_TRUE(lib().SetVexaRenderPath(folder.u16string().c_str()));
}

TEST_F(StandinConfigTest, OverridesStayOnTopOfTheFileUntilAReset) {
    configure({{"renderStatus", 1}, {"version", "2.0.0.1"}, {"initMeshSyncStatus", {6, 0}}});
    // Moves the file's sequence past its first code, so that the check after the override can tell
    // a kept position from a restarted one.
    EXPECT_EQ(initMeshSyncClient(), 6);

    ASSERT_TRUE(vexa_standin::setConfigJson(R"({"version": "3.0.0.1", "connectStatus": [8, 0]})"));
    std::int32_t scratch = 0;
    EXPECT_EQ(lib().GetVexaRenderStatus(&scratch), 1) << "keys not given keep the file's value";
    EXPECT_EQ(versionText(), "3.0.0.1");
    EXPECT_EQ(initMeshSyncClient(), 0) << "sequences of keys not given go on where they were";
    const renderer::Session session = lib().CreateSession();
    EXPECT_EQ(lib().VexaProcessedSyncConnect(session), 8);

    // A rewritten file takes effect under the overrides, which stay on top.
    configure({{"renderStatus", 2}, {"version", "2.5.0.1"}});
    EXPECT_EQ(lib().GetVexaRenderStatus(&scratch), 2);
    EXPECT_EQ(versionText(), "3.0.0.1");
    const auto config = nlohmann::json::parse(vexa_standin::stateJson()).at("config");
    // The state shows the configured list in full, although its 8 has already been given out; it
    // does not tell how far the sequence has run.
    EXPECT_EQ(config.at("connectStatus"), nlohmann::json({8, 0}));
    EXPECT_EQ(config.at("renderStatus"), 2);

    // Setting a sequence again restarts it.
    ASSERT_TRUE(vexa_standin::setConfigJson(R"({"initMeshSyncStatus": [5, 0]})"));
    EXPECT_EQ(initMeshSyncClient(), 5);

    vexa_standin::reset();
    EXPECT_EQ(versionText(), "2.5.0.1") << "a reset drops the overrides";
}

TEST_F(StandinConfigTest, RefusedOverridesChangeNothing) {
    ASSERT_TRUE(vexa_standin::setConfigJson(R"({"version": "3.0.0.1", "initMeshSyncStatus": [6, 0]})"));
    // Uses up the 6, so that the check at the end can show that none of the refused texts
    // restarted the sequence.
    EXPECT_EQ(initMeshSyncClient(), 6);
    const std::vector<std::string> refused = {
        R"({"version": "4.0.0.1", "connectStatus": "0"})", // one bad value refuses every key
        R"({"renderStatuz": 1})",
        R"({"callDelayMs": -1})",
        R"({"journalCalls": "no"})",
        R"([1])",
        R"({"version": )",
    };
    for (const auto& text : refused) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(vexa_standin::setConfigJson(text));
        EXPECT_EQ(versionText(), "3.0.0.1");
    }
    EXPECT_EQ(initMeshSyncClient(), 0) << "a refused override restarts no sequence";
    EXPECT_TRUE(calls("ConfigError").empty()) << "the caller hears of it; the journal does not";
}

TEST_F(StandinConfigTest, OverridePathsAreTakenFromTheFilesFolder) {
    configure({{"version", "2.0.0.1"}});
    ASSERT_TRUE(vexa_standin::setConfigJson(R"({"logFolder": "renderer-logs"})"));
    // The override did not come from a file, yet its relative path is resolved against the
    // configuration file's folder, the same as for a logFolder written in the file.
    EXPECT_EQ(logFolder(), folder / "renderer-logs");
}

} // namespace
