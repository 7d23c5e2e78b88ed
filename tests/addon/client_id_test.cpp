// The add-on's own client id in "vexa_launcher/cid.dat" under the local application-data folder: what
// is read, what is written, and two first runs at once.

#include "common_utils/VexaClientID.hpp"
#include "shell_test_support.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

bool isNewId(const std::string& id) {
    return std::regex_match(id, std::regex("[0-9A-F]{32}"));
}

struct IdCase {
    const char* name;
    std::optional<std::string> content;   // absent: no file
    const char* expected;                 // nullptr: a new id, which the file then holds
    std::optional<std::string> fileAfter; // absent: the new id
};

class ClientIdFile : public ::testing::TestWithParam<IdCase> {};

TEST_P(ClientIdFile, IsReadOrCreated) {
    const IdCase& c = GetParam();
    shelltest::TempFolder local("cid");
    const fs::path file = local.path() / "vexa_launcher" / "cid.dat";
    if (c.content) {
        shelltest::writeFile(file, *c.content);
    }
    const std::string id = analytics::loadOrCreateClientId(local.path());
    if (c.expected != nullptr) {
        EXPECT_EQ(id, c.expected);
    } else {
        EXPECT_TRUE(isNewId(id)) << id;
    }
    EXPECT_EQ(shelltest::readFile(file), c.fileAfter.value_or(id));
    // No temporary file is left behind.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(file.parent_path())) {
        ++entries;
    }
    EXPECT_EQ(entries, 1u);
    // A later run reads the same id.
    EXPECT_EQ(analytics::loadOrCreateClientId(local.path()), id);
}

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

TEST(ClientId, WithoutAFolderNothingIsPersisted) {
    const std::string first = analytics::loadOrCreateClientId({});
    const std::string second = analytics::loadOrCreateClientId({});
    EXPECT_TRUE(isNewId(first));
    EXPECT_TRUE(isNewId(second));
    EXPECT_NE(first, second);
}

TEST(ClientId, AnUnwritableFolderGivesANewIdEachRun) {
    shelltest::TempFolder local("cid_blocked");
    // A file where the folder belongs: nothing can be written, whatever the process's rights.
    shelltest::writeFile(local.path() / "vexa_launcher", "not a folder");
    const std::string first = analytics::loadOrCreateClientId(local.path());
    const std::string second = analytics::loadOrCreateClientId(local.path());
    EXPECT_TRUE(isNewId(first));
    EXPECT_NE(first, second);
    EXPECT_EQ(shelltest::readFile(local.path() / "vexa_launcher"), "not a folder");
}

TEST(ClientIdConcurrentTest, ThreadsOfOneFirstRunAgreeOnOneId) {
    shelltest::TempFolder local("cid_threads");
    std::vector<std::string> ids(4);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        threads.emplace_back([&, i] { ids[i] = analytics::loadOrCreateClientId(local.path()); });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    const std::string kept = shelltest::readFile(local.path() / "vexa_launcher" / "cid.dat");
    for (const std::string& id : ids) {
        EXPECT_EQ(id, kept);
    }
}

TEST(ClientId, TwoProcessesAtOnceEndWithOneId) {
    for (int round = 0; round < 20; ++round) {
        shelltest::TempFolder local("cid_race");
        int go[2];
        ASSERT_EQ(::pipe(go), 0);
        std::vector<std::pair<pid_t, int>> children;
        for (int child = 0; child < 2; ++child) {
            int out[2];
            ASSERT_EQ(::pipe(out), 0);
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                char byte = 0;
                ::close(go[1]);
                (void)!::read(go[0], &byte, 1); // both start together
                const std::string id = analytics::loadOrCreateClientId(local.path());
                (void)!::write(out[1], id.data(), id.size());
                ::_exit(0);
            }
            ::close(out[1]);
            children.emplace_back(pid, out[0]);
        }
        ::close(go[0]);
        ::close(go[1]); // releases both children
        std::vector<std::string> ids;
        for (const auto& [pid, pipeEnd] : children) {
            std::string id;
            char buffer[64];
            for (ssize_t n; (n = ::read(pipeEnd, buffer, sizeof buffer)) > 0;) {
                id.append(buffer, static_cast<std::size_t>(n));
            }
            ::close(pipeEnd);
            int status = 0;
            ::waitpid(pid, &status, 0);
            ids.push_back(id);
        }
        const std::string kept = shelltest::readFile(local.path() / "vexa_launcher" / "cid.dat");
        ASSERT_TRUE(isNewId(kept)) << kept;
        EXPECT_EQ(ids[0], kept);
        EXPECT_EQ(ids[1], kept);
    }
}

} // namespace
