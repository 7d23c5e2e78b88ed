// Several processes and threads write the registry store at once while others read it: readers
// always see a whole store, and no write is lost.

#include "platform_test_support.hpp"
#include "support/TempFolder.hpp"
#include "util/platform.hpp"
#include "util/platform_posix_registry.hpp"
#include "util/platform_registry_store.hpp"

#include <atomic>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using platform_test::ScopedEnvironment;
using test_support::TempFolder;
namespace registry = platform::registry;

// Three forked processes and two threads of the parent each count a value from 1 to 30 in one
// registry store while three more threads keep reading it. Writers report failure through exit
// codes or an atomic counter, and readers add to shared counts that the test checks once
// everything has ended. The order of steps matters: fork, start the threads, close the pipe, wait
// for the writers, and only then stop the readers.
constexpr int writerProcesses = 3;
constexpr int writerThreads = 2;
// Writers are numbered across both kinds: 0 to 2 are processes, 3 and 4 are threads. The number
// selects a writer's value, its key and its slot in the readers' vectors.
constexpr int writers = writerProcesses + writerThreads;
constexpr int rounds = 30;
constexpr int readerThreads = 3;
constexpr std::u16string_view sharedKey = u"SOFTWARE\\Vexa\\Concurrent";

std::u16string number(int value) {
    return platform::utf8ToUtf16(std::to_string(value));
}
std::u16string writerName(int writer) {
    return u"writer" + number(writer);
}
std::u16string writerKey(int writer) {
    return u"SOFTWARE\\Vexa\\Own" + number(writer);
}

// Each writer has its own value in a shared key and its own key; it counts its rounds up.
bool runWriter(int writer) {
    bool ok = registry::createKey(writerKey(writer));
    for (int round = 1; round <= rounds; ++round) {
        // The call stands left of &&, so after a failed round the later rounds are still written
        // and the failure is still remembered.
        ok = registry::writeString(sharedKey, writerName(writer), number(round)) && ok;
    }
    return registry::writeString(writerKey(writer), u"done", u"true") && ok;
}

// Atomic because all the readers add to the same counts; any count above zero fails the test.
struct ReaderFindings {
    std::atomic<int> unparsableFiles{0};
    std::atomic<int> roundsGoingBack{0};
    std::atomic<int> roundsOutOfRange{0};
    std::atomic<int> keysVanishing{0};
};

// Reads the store file directly (no lock: the rename must make every version whole) and through
// the registry calls, until told to stop.
void runReader(const std::atomic<bool>& stop, ReaderFindings& findings) {
    const std::filesystem::path storeFile = platform::posix::registryStoreFile();
    std::vector<int> lastRound(writers, 0);
    std::vector<bool> keySeen(writers, false);
    // The flag is tested after the body, so each reader makes at least one full pass.
    do {
        std::ifstream file(storeFile, std::ios::binary);
        // Until the first write there may be no file, which is not counted as a finding.
        if (file) {
            std::stringstream content;
            content << file.rdbuf();
            if (!platform::registry_store::Store::parse(content.str())) {
                ++findings.unparsableFiles;
            }
        }
        for (int writer = 0; writer < writers; ++writer) {
            if (const auto value = registry::readString(sharedKey, writerName(writer))) {
                const int round = std::stoi(platform::utf16ToUtf8(*value));
                findings.roundsOutOfRange += round < 1 || round > rounds;
                // Seeing the same round twice is fine, since a reader can be faster than a writer:
                // after 7, another 7 adds 0 and a 6 adds 1.
                findings.roundsGoingBack += round < lastRound[writer];
                lastRound[writer] = round;
            } else if (lastRound[writer] != 0) {
                // Rounds start at 1, so a nonzero last round means the value was there before and
                // has now disappeared.
                ++findings.roundsGoingBack;
            }
            const bool keyExists = registry::keyExists(writerKey(writer));
            findings.keysVanishing += keySeen[writer] && !keyExists;
            keySeen[writer] = keySeen[writer] || keyExists;
        }
    } while (!stop);
}

TEST(RegistryConcurrencyTest, ReadersSeeWholeStoresAndEveryWriteLands) {
    TempFolder roaming;
    ScopedEnvironment environment;
    // Set before the fork, so the children inherit it and use the same store.
    environment.set("XDG_CONFIG_HOME", roaming.path().string());

    // The writer processes are forked before this process starts any thread, and wait on a pipe
    // so that everybody starts together.
    int startPipe[2];
    ASSERT_EQ(pipe(startPipe), 0);
    std::vector<pid_t> children;
    for (int writer = 0; writer < writerProcesses; ++writer) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The read below sees end of file only when every copy of the write end is closed,
            // including the one this child inherited.
            close(startPipe[1]);
            char byte = 0;
            const bool started = read(startPipe[0], &byte, 1) == 0; // end of file: go
            // _exit skips destructors, so the child's copies of the folder and environment objects
            // clean up nothing the parent still needs.
            _exit(started && runWriter(writer) ? 0 : 1);
        }
        children.push_back(child);
    }
    close(startPipe[0]);

    std::atomic<bool> stop{false};
    ReaderFindings findings;
    std::vector<std::thread> readers;
    for (int i = 0; i < readerThreads; ++i) {
        readers.emplace_back(runReader, std::cref(stop), std::ref(findings));
    }
    std::atomic<int> failedThreadWriters{0};
    std::vector<std::thread> threadWriters;
    for (int writer = writerProcesses; writer < writers; ++writer) {
        threadWriters.emplace_back(
            [writer, &failedThreadWriters] { failedThreadWriters += !runWriter(writer); });
    }
    // This was the parent's copy of the write end; closing it lets the waiting children go.
    close(startPipe[1]);

    for (const pid_t child : children) {
        int status = 0;
        EXPECT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer process failed";
    }
    for (std::thread& thread : threadWriters) {
        thread.join();
    }
    // Set only after the last writer has finished, so reading overlaps the whole time of writing.
    stop = true;
    for (std::thread& thread : readers) {
        thread.join();
    }

    EXPECT_EQ(failedThreadWriters, 0);
    EXPECT_EQ(findings.unparsableFiles, 0);
    EXPECT_EQ(findings.roundsGoingBack, 0);
    EXPECT_EQ(findings.roundsOutOfRange, 0);
    EXPECT_EQ(findings.keysVanishing, 0);
    for (int writer = 0; writer < writers; ++writer) {
        // A write that replaced the store from an outdated copy could leave a lower round or a
        // missing value here.
        EXPECT_EQ(registry::readString(sharedKey, writerName(writer)), number(rounds)) << writer;
        EXPECT_EQ(registry::readString(writerKey(writer), u"done"), u"true") << writer;
    }
}

} // namespace
