// The add-on's own client id in "vexa_launcher/cid.dat" under the local application-data folder: what
// is read, what is written, and two first runs at once.

#include "common_utils/VexaClientID.hpp"
#include "support/TempFolder.hpp"
#include "support/files.hpp"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <sys/stat.h>

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Runs loadOrCreateClientId on a fresh temporary folder and compares the id it returns with what
// is then at vexa_launcher/cid.dat. Two parameterised suites vary what is at that path beforehand:
// text that is used or replaced, and objects that must stay as they are. Other tests swap single
// steps through ClientIdSteps, to refuse hard links or to let another writer in at one exact
// moment, or call the function from several threads and forked processes. isNewId checks form
// alone, 32 upper-case hex digits and nothing else, so equality with the file is what proves that
// an id was stored.
bool isNewId(const std::string& id) {
    return std::regex_match(id, std::regex("[0-9A-F]{32}"));
}

struct IdCase {
    // Also becomes the suffix of the generated test's name, so it has to be unique within the
    // suite and made of letters and digits.
    const char* name;
    std::optional<std::string> content;   // absent: no file
    const char* expected;                 // nullptr: a new id, which the file then holds
    std::optional<std::string> fileAfter; // absent: the new id
};

class ClientIdFile : public ::testing::TestWithParam<IdCase> {};

TEST_P(ClientIdFile, IsReadOrCreated) {
    const IdCase& c = GetParam();
    test_support::TempFolder local("cid");
    const fs::path file = local.path() / "vexa_launcher" / "cid.dat";
    // Without content not even vexa_launcher exists, so the function has to create the folder as
    // well as the file.
    if (c.content) {
        test_support::writeFile(file, *c.content);
    }
    const std::string id = analytics::loadOrCreateClientId(local.path());
    if (c.expected != nullptr) {
        EXPECT_EQ(id, c.expected);
    } else {
        EXPECT_TRUE(isNewId(id)) << id;
    }
    // With no fileAfter the file must hold exactly the returned id, without a line end. Otherwise
    // it must be unchanged byte for byte: "ABCDEF\r\nsecond line\n" gives the id "ABCDEF" and
    // keeps its second line.
    EXPECT_EQ(test_support::readFile(file), c.fileAfter.value_or(id));
    // No temporary file is left behind.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(file.parent_path())) {
        ++entries;
    }
    // The one entry is cid.dat itself, so anything written beside it on the way must be gone by
    // now.
    EXPECT_EQ(entries, 1u);
    // A later run reads the same id.
    EXPECT_EQ(analytics::loadOrCreateClientId(local.path()), id);
}

// An id that was found is not checked for form: spaces around the first line are cut, those inside
// it stay, and even control bytes are accepted. Only a first line with nothing left after the cut
// counts as no id. In the last case the '-' also ends the \xfe escape, which would otherwise take
// in any hex digits that follow.
INSTANTIATE_TEST_SUITE_P(Contents, ClientIdFile,
                         ::testing::Values(IdCase{"missing", std::nullopt, nullptr, std::nullopt},
                                           IdCase{"empty", std::string(), nullptr, std::nullopt},
                                           IdCase{"onlyLineEnd", std::string("\r\n"), nullptr, std::nullopt},
                                           IdCase{"kept", std::string("0123456789ABCDEF0123456789ABCDEF"),
                                                  "0123456789ABCDEF0123456789ABCDEF",
                                                  std::string("0123456789ABCDEF0123456789ABCDEF")},
                                           IdCase{"crlfAndMoreLines", std::string("ABCDEF\r\nsecond line\n"),
                                                  "ABCDEF", std::string("ABCDEF\r\nsecond line\n")},
                                           IdCase{"handEdited", std::string("  my own id \n"), "my own id",
                                                  std::string("  my own id \n")},
                                           IdCase{"garbage", std::string("\x01\x7f\xfe-x"), "\x01\x7f\xfe-x",
                                                  std::string("\x01\x7f\xfe-x")}),
                         [](const auto& info) { return std::string(info.param.name); });

// What is at the file's place is not a short regular file: it is left as it is, never read into the id,
// and its path (not its content) is logged; the run gets a new id.
struct UnusableCase {
    const char* name;
    // Called when the parent folder of file exists but file does not; folder is the root of the
    // temporary folder, for things that must lie outside vexa_launcher.
    std::function<void(const fs::path& file, const fs::path& folder)> make;
};

class UnusableClientIdFile : public ::testing::TestWithParam<UnusableCase> {};

TEST_P(UnusableClientIdFile, IsLeftAloneAndLoggedByItsPath) {
    test_support::TempFolder local("cid_unusable");
    const fs::path file = local.path() / "vexa_launcher" / "cid.dat";
    fs::create_directories(file.parent_path());
    GetParam().make(file, local.path());
    // symlink_status looks at the link itself. With status, a link replaced by a regular file
    // would go unnoticed, as both would report a regular file.
    const auto before = fs::symlink_status(file).type();

    std::ostringstream logged;
    const auto previous = spdlog::default_logger();
    // The default logger is global to the process, so it is swapped for this one call only and put
    // back before the checks.
    spdlog::set_default_logger(std::make_shared<spdlog::logger>(
        "cid-test", std::make_shared<spdlog::sinks::ostream_sink_st>(logged)));
    const std::string id = analytics::loadOrCreateClientId(local.path());
    spdlog::set_default_logger(previous);

    // The cut keeps a failure message short: if the one-line case were read into the id, the whole
    // text would be over a million characters.
    EXPECT_TRUE(isNewId(id)) << id.substr(0, 64);
    EXPECT_EQ(fs::symlink_status(file).type(), before);
    // For the link this is the path of cid.dat, not that of the file it points to.
    EXPECT_NE(logged.str().find(file.string()), std::string::npos) << logged.str();
    EXPECT_EQ(logged.str().find("SECRET"), std::string::npos) << logged.str();
    EXPECT_NE(analytics::loadOrCreateClientId(local.path()), id); // nothing was stored over it
}

// The fifo has no writer, so an ordinary blocking open for reading would hang the test rather than
// fail it. Cases with content begin it with SECRET, the word the test searches the log for.
INSTANTIATE_TEST_SUITE_P(
    Kinds, UnusableClientIdFile,
    ::testing::Values(
        UnusableCase{"linkToAnotherFile",
                     [](const fs::path& file, const fs::path& folder) {
                         test_support::writeFile(folder / "private.txt", "SECRET first line\n");
                         fs::create_symlink(folder / "private.txt", file);
                     }},
        UnusableCase{"fifo", [](const fs::path& file,
                                const fs::path&) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }},
        UnusableCase{"folder", [](const fs::path& file, const fs::path&) { fs::create_directory(file); }},
        UnusableCase{"oneHugeLine",
                     [](const fs::path& file, const fs::path&) {
                         test_support::writeFile(file, "SECRET" + std::string(1 << 20, 'A'));
                     }},
        UnusableCase{"firstLinePastTheCap",
                     [](const fs::path& file, const fs::path&) {
                         // The first line has 6 + 300 = 306 characters and is refused, while a
                         // line of 200 is accepted in the test below, so the cap lies from 200 to
                         // 305.
                         test_support::writeFile(file, "SECRET" + std::string(300, 'A') + "\nsecond\n");
                     }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ClientId, AFirstLineWithinTheCapIsTheIdWhateverFollows) {
    test_support::TempFolder local("cid_long");
    const fs::path file = local.path() / "vexa_launcher" / "cid.dat";
    const std::string line(200, 'B');
    // The file is 100201 bytes long, yet its id is used: the cap applies to the first line, not to
    // the size of the file.
    test_support::writeFile(file, line + "\n" + std::string(100000, 'C'));
    EXPECT_EQ(analytics::loadOrCreateClientId(local.path()), line);
}

// A file system without hard links (FAT volumes, some network folders): the first id is still stored,
// created exclusively, and later runs read it.
TEST(ClientId, WithoutHardLinksTheFirstIdIsStillStored) {
    test_support::TempFolder local("cid_nolinks");
    analytics::ClientIdSteps steps;
    // Only this step is replaced, the others keep their defaults. The error comes back as a code,
    // and operation_not_permitted is what Linux reports for a file system that has no hard links.
    steps.link = [](const fs::path&, const fs::path&) {
        return std::make_error_code(std::errc::operation_not_permitted);
    };
    const std::string id = analytics::loadOrCreateClientId(local.path(), steps);
    EXPECT_TRUE(isNewId(id)) << id;
    const fs::path file = local.path() / "vexa_launcher" / "cid.dat";
    EXPECT_EQ(test_support::readFile(file), id);
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(file.parent_path())) {
        ++entries;
    }
    EXPECT_EQ(entries, 1u);
    // The same steps are passed again, so the later run also has to do without links.
    EXPECT_EQ(analytics::loadOrCreateClientId(local.path(), steps), id);
    // Also for a blank file: it makes way, the new id is stored.
    test_support::writeFile(file, "\n");
    const std::string second = analytics::loadOrCreateClientId(local.path(), steps);
    EXPECT_TRUE(isNewId(second)) << second;
    EXPECT_EQ(test_support::readFile(file), second);
}

// Two first runs see the same blank file; the other one replaces it with its id just before this one
// takes the blank file away. That id stays and both runs use it.
TEST(ClientId, ABlankFilesReplacementKeepsAnIdAnotherProcessJustStored) {
    // Both ways of storing an id, by hard link and by exclusive creation, have to survive the same
    // race.
    for (const bool hardLinks : {true, false}) {
        test_support::TempFolder local("cid_blank_race");
        const fs::path file = local.path() / "vexa_launcher" / "cid.dat";
        test_support::writeFile(file, "  \r\n");
        // T and H are not hex digits, so this id can never be mistaken for one generated by the
        // run under test.
        const std::string other = "0THER0PR0CESS0000000000000000001";
        analytics::ClientIdSteps steps;
        if (!hardLinks) {
            steps.link = [](const fs::path&, const fs::path&) {
                // A different code from the one in the test above: the fallback must not depend on
                // one particular error.
                return std::make_error_code(std::errc::operation_not_supported);
            };
        }
        steps.beforeBlankRemoved = [&] {
            // The other process's replacement: its id written beside, then moved over the blank file.
            test_support::writeFile(local.path() / "other.tmp", other);
            // On POSIX rename replaces the blank file in one step, so there is no moment without a
            // cid.dat. A run that then removed the file by name, without looking again, would
            // delete the other's id and fail both checks below.
            fs::rename(local.path() / "other.tmp", file);
        };
        EXPECT_EQ(analytics::loadOrCreateClientId(local.path(), steps), other) << hardLinks;
        EXPECT_EQ(test_support::readFile(file), other) << hardLinks;
    }
}

// An empty path stands for no folder. Two different ids show that the first was not kept anywhere
// for the second call.
TEST(ClientId, WithoutAFolderNothingIsPersisted) {
    const std::string first = analytics::loadOrCreateClientId({});
    const std::string second = analytics::loadOrCreateClientId({});
    EXPECT_TRUE(isNewId(first));
    EXPECT_TRUE(isNewId(second));
    EXPECT_NE(first, second);
}

TEST(ClientId, AnUnwritableFolderGivesANewIdEachRun) {
    test_support::TempFolder local("cid_blocked");
    // A file where the folder belongs: nothing can be written, whatever the process's rights.
    test_support::writeFile(local.path() / "vexa_launcher", "not a folder");
    const std::string first = analytics::loadOrCreateClientId(local.path());
    const std::string second = analytics::loadOrCreateClientId(local.path());
    EXPECT_TRUE(isNewId(first));
    EXPECT_NE(first, second);
    // The file in the way must not be removed to make room for the folder.
    EXPECT_EQ(test_support::readFile(local.path() / "vexa_launcher"), "not a folder");
}

TEST(ClientIdConcurrentTest, ThreadsOfOneFirstRunAgreeOnOneId) {
    test_support::TempFolder local("cid_threads");
    // Sized before the threads start: each thread writes its own element and the vector never
    // reallocates, so no lock is needed. The elements are read only after the joins.
    std::vector<std::string> ids(4);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        threads.emplace_back([&, i] { ids[i] = analytics::loadOrCreateClientId(local.path()); });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    const std::string kept = test_support::readFile(local.path() / "vexa_launcher" / "cid.dat");
    for (const std::string& id : ids) {
        EXPECT_EQ(id, kept);
    }
}

TEST(ClientId, TwoProcessesAtOnceEndWithOneId) {
    // A single round may miss the moment in which both processes find no file, so the race is
    // repeated, each time in a new folder.
    for (int round = 0; round < 20; ++round) {
        test_support::TempFolder local("cid_race");
        // The starting gate: the children block reading this pipe, and its end-of-file lets them
        // go.
        int go[2];
        ASSERT_EQ(::pipe(go), 0);
        std::vector<std::pair<pid_t, int>> children;
        for (int child = 0; child < 2; ++child) {
            int out[2];
            ASSERT_EQ(::pipe(out), 0);
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            // The child leaves through _exit, which skips destructors and exit handlers and keeps
            // it from returning into the test runner.
            if (pid == 0) {
                // The child must close its own copy of the write end first. While any copy is
                // open, read sees no end-of-file and the child would wait for ever.
                char byte = 0;
                ::close(go[1]);
                (void)!::read(go[0], &byte, 1); // both start together
                const std::string id = analytics::loadOrCreateClientId(local.path());
                (void)!::write(out[1], id.data(), id.size());
                ::_exit(0);
            }
            ::close(out[1]);
            // The parent's write end is closed before the next fork, so the second child does not
            // inherit it and this pipe ends as soon as its own child exits.
            children.emplace_back(pid, out[0]);
        }
        ::close(go[0]);
        ::close(go[1]); // releases both children
        std::vector<std::string> ids;
        for (const auto& [pid, pipeEnd] : children) {
            std::string id;
            char buffer[64];
            // A pipe may deliver the id in pieces; read returns 0 once the child has exited.
            for (ssize_t n; (n = ::read(pipeEnd, buffer, sizeof buffer)) > 0;) {
                id.append(buffer, static_cast<std::size_t>(n));
            }
            ::close(pipeEnd);
            // Reaps the child, so that the rounds leave no zombie processes behind.
            int status = 0;
            ::waitpid(pid, &status, 0);
            ids.push_back(id);
        }
        const std::string kept = test_support::readFile(local.path() / "vexa_launcher" / "cid.dat");
        ASSERT_TRUE(isNewId(kept)) << kept;
        EXPECT_EQ(ids[0], kept);
        EXPECT_EQ(ids[1], kept);
    }
}

} // namespace
