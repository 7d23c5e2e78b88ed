// The stand-in's journal: one readable record per call, in order, in memory and in the journal file.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "StandinFixture.hpp"

namespace {

using renderer_test::StandinTest;
using renderer_test::Triangles;

using StandinJournalTest = StandinTest;

// A live-sync pass as the add-on makes it, from link start to disconnect.
renderer::Session playSyncPass(const renderer::RendererLibrary& lib) {
    // The mode is passed by address, so it needs a variable; the journal is expected to hold the
    // value 1 and not the pointer.
    const std::int32_t mode = 1;
    lib.SetSyncMode(&mode);
    lib.StartLinkVexaRender(u"/projects/house.pln");
    lib.VexaInitMeshSyncClient("127.0.0.1", 12121, 300000, "Archicad");
    const renderer::Session session = lib.CreateSession();
    lib.VexaSetSceneSettings(session, 100.0f, 3, 0);
    lib.SetGenMatInstances(session, true);
    lib.SetModelFilePath(session, u"/projects/house.pln");
    // Connecting comes before the content and disconnecting comes last. Content sent after
    // DisConnect is journaled as a fault, which would add records to the pass.
    lib.VexaProcessedSyncConnect(session);
    lib.AddMaterial(session, u"Brick",
                    u"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Material><Name>Brick</Name></Material>");
    lib.MaxBeginNode(session, u"0A1B2C3D-0000-0000-0000-000000000001", renderer_test::kIdentity, true);
    const Triangles triangles(2, 1.5f, -2.0f, 0.25f);
    // The call does not name a node: the triangles belong to the one opened just before, and the
    // journal must fill in that node's id.
    lib.MaxAddTriangles(session, u"Brick", triangles.count, triangles.positions.data(),
                        triangles.normals.data(), triangles.uvs.data(), 2);
    lib.VexaEndNode(session);
    // This id differs from the built node's in its last digit, so it names a node that was never
    // sent and the record must say that it did not exist.
    lib.MaxDeleteNode(session, u"0A1B2C3D-0000-0000-0000-000000000002");
    lib.VexaSendProcessed(session);
    lib.DisConnect(session);
    // The handle stays of use after DisConnect: tests compare it with the journal, look the
    // session up or connect it again.
    return session;
}

TEST_F(StandinJournalTest, RecordsEveryCallInOrderWithReadableArguments) {
    const renderer::Session session = playSyncPass(lib());
    const auto records = journal();

    const std::vector<std::string> expectedCalls = {
        "SetSyncMode",      "StartLinkVexaRender",      "VexaInitMeshSyncClient",
        "CreateSession",    "VexaSetSceneSettings",     "SetGenMatInstances",
        "SetModelFilePath", "VexaProcessedSyncConnect", "AddMaterial",
        "MaxBeginNode",     "MaxAddTriangles",          "VexaEndNode",
        "MaxDeleteNode",    "VexaSendProcessed",        "DisConnect"};
    std::vector<std::string> callNames;
    for (std::size_t i = 0; i < records.size(); ++i) {
        callNames.push_back(records[i].at("call"));
        EXPECT_EQ(records[i].at("seq"), i + 1);
    }
    // The checks below pick records by position, so a different order or count has to end the test
    // here.
    ASSERT_EQ(callNames, expectedCalls);

    EXPECT_EQ(records[0].at("mode"), 1);
    EXPECT_EQ(records[1].at("projectFile"), "/projects/house.pln");
    EXPECT_EQ(records[2].at("address"), "127.0.0.1");
    EXPECT_EQ(records[2].at("port"), 12121);
    EXPECT_EQ(records[2].at("timeoutMs"), 300000);
    EXPECT_EQ(records[2].at("dccName"), "Archicad");
    EXPECT_EQ(records[2].at("result"), 0);
    // The handle returned to the caller and the one in the journal must agree, as later records
    // refer to the session by it.
    EXPECT_EQ(records[3].at("result"), session);
    EXPECT_EQ(records[4].at("unitScale"), 100.0);
    EXPECT_EQ(records[4].at("upAxis"), 3);
    EXPECT_EQ(records[4].at("flags"), 0);
    EXPECT_EQ(records[5].at("enable"), true);
    EXPECT_EQ(records[6].at("path"), "/projects/house.pln");
    EXPECT_EQ(records[8].at("name"), "Brick");
    EXPECT_EQ(records[8].at("xml"),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Material><Name>Brick</Name></Material>");
    EXPECT_EQ(records[9].at("node"), "0A1B2C3D-0000-0000-0000-000000000001");
    EXPECT_EQ(records[9].at("matrix").size(), 16u);

    const auto& triangles = records[10];
    EXPECT_EQ(triangles.at("session"), session);
    EXPECT_EQ(triangles.at("material"), "Brick");
    EXPECT_EQ(triangles.at("triangles"), 2);
    EXPECT_EQ(triangles.at("uvComponents"), 2);
    EXPECT_EQ(triangles.at("node"), "0A1B2C3D-0000-0000-0000-000000000001");
    EXPECT_FALSE(triangles.contains("positions")) << "geometry is summarised, not dumped";

    // The record of the node's end carries the node's triangle count, here the 2 of its single
    // list.
    EXPECT_EQ(records[11].at("triangles"), 2);
    EXPECT_EQ(records[12].at("existed"), false);
    // This was the first VexaSendProcessed of the session, hence pass 1.
    EXPECT_EQ(records[13].at("pass"), 1);
}

TEST_F(StandinJournalTest, JournalFileHoldsTheSameRecordsAsJsonLines) {
    const auto file = folder / "journal" / "calls.jsonl";
    configure({{"journalFile", file.string()}});
    playSyncPass(lib());

    std::ifstream stream(file);
    std::vector<nlohmann::json> lines;
    // Reading by lines works because a line break inside a text is escaped in JSON. The material
    // document of the pass contains one, so an unescaped break would split its record and make the
    // parse throw.
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(nlohmann::json::parse(line));
    }
    const auto records = journal();
    ASSERT_EQ(lines.size(), records.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i], records[i]);
    }
}

// Each line is the JSON object of its fields as a JSON library writes it (members in name order), also
// for records whose fields were added, replaced and set out of order, and for malformed texts.
TEST_F(StandinJournalTest, EveryLineIsItsRecordWrittenAsOneJsonObject) {
    const auto file = folder / "calls.jsonl";
    configure({{"journalFile", file.string()}});
    const renderer::Session session = playSyncPass(lib());
    const Triangles triangles(2, 0, 0, 0);
    // 0xD800 is the first half of a surrogate pair, but an x follows instead of the second half,
    // so the text is malformed UTF-16. The array needs its closing 0 written out, as it is not a
    // string literal.
    const char16_t unpaired[] = {u'W', 0xD800, u'x', 0};
    // The pass ended with DisConnect, so the session is connected again before more content is
    // sent.
    lib().VexaProcessedSyncConnect(session);
    lib().VexaBeginNode(session, unpaired, renderer_test::kIdentity, u"id \"1\"", false);
    lib().MaxBeginNode(session, u"Second", nullptr, true); // closes the first
    lib().MaxAddTriangles(session, unpaired, 2, triangles.positions.data(), nullptr, triangles.uvs.data(), 2);
    // A list of zero triangles is a call like the others and goes through the same line check.
    lib().MaxAddTriangles(session, u"Brick", 0, triangles.positions.data(), nullptr, nullptr, 2);
    lib().MaxAddTriangles(session, nullptr, 2, triangles.positions.data(), nullptr, nullptr, 2); // null text
    // Texts written as they are next to texts that need escaping: a backslash, control characters, DEL,
    // letters beyond ASCII.
    for (const char16_t* material :
         {u"Plain ASCII ~!#", u"Back\\slash", u"Tab\there\n", u"\x7F\x01", u"B\u00E9ton \u6728"}) {
        lib().MaxAddTriangles(session, material, 2, triangles.positions.data(), nullptr, nullptr, 2);
    }
    lib().VexaEndNode(session);
    lib().VexaEndNode(session); // nothing open

    std::ifstream stream(file);
    std::size_t lines = 0;
    for (std::string line; std::getline(stream, line); ++lines) {
        // Parsing and dumping again gives the library's own compact form with members sorted by
        // name. Comparing the bytes therefore checks spacing, member order and escaping together,
        // which a comparison of parsed values would miss.
        EXPECT_EQ(line, nlohmann::json::parse(line).dump());
    }
    EXPECT_EQ(lines, journal().size());
    const auto begins = calls("MaxBeginNode");
    ASSERT_FALSE(begins.empty());
    // The last MaxBeginNode is the one that found a node still open. It reports that node by the
    // first text of VexaBeginNode, not by the id, with the lone surrogate replaced by U+FFFD, the
    // bytes EF BF BD.
    EXPECT_EQ(begins.back().at("closedOpenNode"), "W\xEF\xBF\xBDx");
    const auto lists = calls("MaxAddTriangles");
    // Five lists from the loop and the null one before them are needed, or the iterator arithmetic
    // below would leave the vector.
    ASSERT_GE(lists.size(), 6U);
    const auto materials = lists.end() - 5; // the loop's
    // A null text stays a JSON null, distinct from an empty string.
    EXPECT_TRUE(materials[-1].at("material").is_null());
    EXPECT_EQ(materials[1].at("material"), "Back\\slash");
    EXPECT_EQ(materials[2].at("material"), "Tab\there\n");
    EXPECT_EQ(materials[4].at("material"), "B\xC3\xA9ton \xE6\x9C\xA8");
}

// The journal keeps its records in pieces of about a megabyte, the first few as text and the later ones
// compressed: records on both sides of a piece's end, records longer than a piece, and those of the piece
// being filled come back whole and in order, from either kind of piece.
TEST_F(StandinJournalTest, RecordsLargerThanTheJournalsPiecesComeBackWholeAndInOrder) {
    const renderer::Session session = lib().CreateSession();
    std::vector<std::size_t> sizes;
    for (int round = 0; round < 2; ++round) { // about 13 MB: past the pieces kept as text
        // One round adds up to 6,548,030 characters, two to about 13.1 million. The sizes mix tiny
        // records, some near a megabyte and some well beyond it, so ends of pieces fall both
        // between and inside records.
        sizes.insert(sizes.end(), {700'000, 500'000, 10, 1'500'000, 300'000, 1'048'000, 2'500'000, 20});
    }
    std::vector<std::string> documents;
    for (const std::size_t size : sizes) {
        // The 16 documents get the letters a to p, so a stretch taken from the wrong record shows
        // even where the lengths agree.
        const char filler = static_cast<char>('a' + documents.size() % 26);
        documents.push_back("<Material><Name>M</Name></Material><!--" + std::string(size, filler) + "-->");
        // Copying char by char into UTF-16 is correct because the document is pure ASCII.
        const std::u16string xml(documents.back().begin(), documents.back().end());
        lib().AddMaterial(session, u"M", xml.c_str());
        // Puts a short record after each long one, so the pieces do not hold long records alone.
        lib().VexaSendProcessed(session);
    }
    auto records = journal();
    std::vector<std::string> sent;
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].at("seq"), i + 1);
        if (records[i].at("call") == "AddMaterial") {
            sent.push_back(records[i].at("xml"));
        }
    }
    ASSERT_EQ(sent.size(), documents.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
        // Compares with == inside EXPECT_TRUE because EXPECT_EQ would print both texts on failure,
        // which can be megabytes long. The message gives the sizes instead.
        EXPECT_TRUE(sent[i] == documents[i]) << "document " << i << " came back with " << sent[i].size()
                                             << " bytes of " << documents[i].size();
    }

    // After a journal of many pieces a reset must drop them all, so the next call stands alone as
    // the first record.
    vexa_standin::reset();
    lib().CreateSession();
    records = journal();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].at("call"), "CreateSession");
}

TEST_F(StandinJournalTest, CallsOnSessionsItDoesNotHoldAreJournaledAndIgnored) {
    const renderer::Session destroyed = lib().CreateSession();
    lib().DestroySession(destroyed);
    const Triangles triangles(1, 0, 0, 0);
    const float pose[9] = {1, 2, 3, 4, 5, 6, 0, 0, 1};

    // Three kinds of handle are tried: zero, a number that no session here was given, and one that
    // was valid until it was destroyed. All three must be treated alike.
    for (const renderer::Session unknown : {renderer::Session{0}, renderer::Session{987654}, destroyed}) {
        SCOPED_TRACE(unknown);
        // The journal keeps growing over the three rounds, so each round looks only at the records
        // added after this point.
        const std::size_t before = journal().size();
        lib().AddMaterial(unknown, u"Brick", u"<Material/>");
        lib().MaxBeginNode(unknown, u"node", renderer_test::kIdentity, true);
        lib().MaxAddTriangles(unknown, u"Brick", 1, triangles.positions.data(), triangles.normals.data(),
                              triangles.uvs.data(), 2);
        lib().VexaEndNode(unknown);
        lib().SendCameraTransformFov(unknown, pose, 45.0f);
        lib().SaveToFile(unknown, (folder / "never.glb").u16string().c_str());
        EXPECT_EQ(lib().VexaProcessedSyncConnect(unknown), 6) << "a session the renderer lost";

        const auto records = journal();
        std::vector<std::string> faultsAbout;
        std::size_t callRecords = 0;
        for (std::size_t i = before; i < records.size(); ++i) {
            const auto& record = records[i];
            // A fault is a record of its own beside that of the call it is about, so it is
            // collected separately and left out of the count of calls.
            if (record.at("call") == "Fault") {
                // Content for a session the renderer does not hold is a fault of the caller.
                EXPECT_EQ(record.at("fault"), "notConnected") << record.dump();
                faultsAbout.push_back(record.at("about"));
                continue;
            }
            ++callRecords;
            EXPECT_EQ(record.at("session"), unknown) << record.dump();
            // The default false makes a record without the flag fail this check instead of
            // throwing.
            EXPECT_EQ(record.value("unknownSession", false), true) << record.dump();
        }
        EXPECT_EQ(callRecords, 7u);
        // Four of the seven calls send content and raise a fault. The camera, the save and the
        // connect are journaled as unknown but raise none.
        EXPECT_EQ(faultsAbout, (std::vector<std::string>{"AddMaterial", "MaxBeginNode", "MaxAddTriangles",
                                                         "VexaEndNode"}));
        EXPECT_FALSE(std::filesystem::exists(folder / "never.glb"));
    }
    EXPECT_EQ(session(987654), nullptr);
    EXPECT_EQ(session(destroyed).at("destroyed"), true) << "kept for inspection";
    // The AddMaterial sent to the destroyed handle must leave nothing behind in the session that
    // is kept.
    EXPECT_TRUE(session(destroyed).at("materials").empty());
}

TEST_F(StandinJournalTest, ResetForgetsJournalSessionsAndLinkState) {
    const renderer::Session first = playSyncPass(lib());
    vexa_standin::reset();
    EXPECT_TRUE(journal().empty());
    EXPECT_EQ(session(first), nullptr);
    const auto state = nlohmann::json::parse(vexa_standin::stateJson());
    EXPECT_TRUE(state.at("sessions").empty());
    // The pass had set the mode to 1, so null shows that the reset also clears state that belongs
    // to no session.
    EXPECT_EQ(state.at("syncMode"), nullptr);

    const renderer::Session second = lib().CreateSession();
    // A handle kept from before the reset can therefore not reach a later session by accident. The
    // record numbers, by contrast, start again at 1.
    EXPECT_NE(second, first) << "handles are never reused, even across a reset";
    EXPECT_EQ(journal().at(0).at("seq"), 1);
}

TEST_F(StandinJournalTest, CallsFromSeveralThreadsAreNumberedWithoutGapsOrRepeats) {
    // Each thread counts on a counter of its own: whether the records are kept or only counted, the
    // numbers count every call of every thread, and kept records are numbered one after another.
    constexpr int kThreads = 4;
    constexpr int kNodesPerThread = 200;
    constexpr int kCallsOfThreads = kThreads * kNodesPerThread * 3; // begin, list, end
    for (const bool kept : {false, true}) {
        SCOPED_TRACE(kept ? "records kept" : "calls only counted");
        // Clears the journal and its numbering between the rounds; otherwise the second round
        // would not start at 1 and the expected total would be wrong.
        vexa_standin::reset();
        ASSERT_TRUE(
            vexa_standin::setConfigJson(kept ? R"({"journalCalls": true})" : R"({"journalCalls": false})"));
        const renderer::Session s = lib().CreateSession();
        lib().VexaProcessedSyncConnect(s);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            // t is captured by value because the loop changes it while the threads run. The rest
            // may be captured by reference, as it outlives the threads, which are joined in the
            // same scope.
            threads.emplace_back([&, t] {
                const Triangles triangles(1, static_cast<float>(t), 0, 0);
                for (int n = 0; n < kNodesPerThread; ++n) {
                    // The last two characters are n % 10 and n / 10, which makes the names unique
                    // within a thread. n / 10 reaches 19, past the digits: n = 199 in the first
                    // thread gives "node-A9C".
                    const std::u16string name = u"node-" +
                                                std::u16string(1, static_cast<char16_t>(u'A' + t)) +
                                                std::u16string(1, static_cast<char16_t>(u'0' + n % 10)) +
                                                std::u16string(1, static_cast<char16_t>(u'0' + n / 10));
                    lib().MaxBeginNode(s, name.c_str(), renderer_test::kIdentity, true);
                    lib().MaxAddTriangles(s, u"Brick", triangles.count, triangles.positions.data(), nullptr,
                                          nullptr, 0);
                    lib().VexaEndNode(s);
                }
            });
        }
        // All threads must be done before DisConnect, or their content could come too late and be
        // faulted, and the fault checked below would no longer be the last record.
        for (auto& thread : threads) {
            thread.join();
        }
        lib().DisConnect(s);
        lib().AddMaterial(s, u"Late", u"<Material/>"); // a fault: always journaled, with its number

        const auto records = journal();
        ASSERT_FALSE(records.empty());
        // 2 for creating and connecting, 4 * 200 * 3 = 2400 from the threads, 2 for DisConnect and
        // AddMaterial, and 1 for the fault: 2405. A single extra fault would break the sum.
        const int total = 2 + kCallsOfThreads + 2 + 1; // the fault is counted as a call too
        EXPECT_EQ(records.back().at("call"), "Fault");
        EXPECT_EQ(records.back().at("seq"), total);
        if (kept) {
            ASSERT_EQ(records.size(), static_cast<std::size_t>(total));
            for (std::size_t i = 0; i < records.size(); ++i) {
                ASSERT_EQ(records[i].at("seq"), static_cast<int>(i) + 1) << records[i].dump();
            }
        } else {
            // The fault is the one record kept, yet its number is still 2405, so the calls that
            // left no record were counted.
            EXPECT_EQ(records.size(), 1u);
        }
    }
}

} // namespace
