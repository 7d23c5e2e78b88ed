// The main-thread task queue and the progress window.

#include "host_test_support.hpp"

#include "sim/MainThreadQueue.hpp"
#include "sim/ProgressWindow.hpp"

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <thread>

namespace {

using host_test::FixtureHost;

// Order is promised per posting thread, not between threads: the three posters race, so their
// tasks may interleave in any way.
TEST(HostQueue, TasksFromOtherThreadsRunOnTheMainThreadInPostingOrder) {
    sim::MainThreadQueue queue;
    constexpr int perThread = 200;
    std::vector<std::pair<int, int>> ran; // (thread, sequence), touched on the main thread only
    std::atomic<bool> offMain{false};
    std::vector<std::thread> posters;
    for (int t = 0; t < 3; ++t) {
        posters.emplace_back([&, t] {
            for (int i = 0; i < perThread; ++i) {
                queue.post([&, t, i] {
                    // The flag is atomic because a task run on a wrong thread would write it from
                    // there. Once true it stays true, so one stray task among the 600 is enough to
                    // fail.
                    offMain = offMain || !queue.isMainThread();
                    ran.emplace_back(t, i);
                });
            }
        });
    }
    // 3 * 200 = 600 tasks end the wait. The 30 seconds are only a limit, so that a lost task fails
    // the test instead of hanging it.
    const auto allRan = [&] { return ran.size() == 3 * perThread; };
    EXPECT_TRUE(queue.runUntil(allRan, std::chrono::seconds(30)));
    // The posters use the queue and the vector by reference and must end before those go. The
    // check above is an EXPECT for this reason: leaving the test with a thread still joinable
    // would terminate the program.
    for (std::thread& poster : posters) {
        poster.join();
    }
    // After the joins nothing new can be posted, so this pump leaves the final count even if the
    // wait above ran out of time.
    queue.runPending();
    ASSERT_EQ(ran.size(), 3u * perThread);
    EXPECT_FALSE(offMain);
    // next[t] is the sequence number due from thread t. The run (0,0) (1,0) (0,1) passes; if (0,1)
    // came first, 1 would be compared with 0.
    int next[3] = {0, 0, 0};
    for (const auto& [t, i] : ran) {
        EXPECT_EQ(i, next[t]++) << "thread " << t; // each thread's tasks in the order it posted them
    }
}

TEST(HostQueue, TasksPostedByTasksRunInTheSamePumpAndExceptionsAreReported) {
    sim::MainThreadQueue queue;
    std::string order;
    queue.post([&] {
        order += 'a';
        // Posted while the pump is running, this task goes behind the two that are posted below
        // before the pump starts, so 'c' comes last.
        queue.post([&] { order += 'c'; });
    });
    queue.post([&] { throw std::runtime_error("task failed"); });
    queue.post([&] { order += 'b'; });
    // The four are 'a', the throwing task, 'b' and the nested 'c'. A task that throws counts as
    // run and does not keep the later ones from running.
    EXPECT_EQ(queue.runPending(), 4u);
    EXPECT_EQ(order, "abc");
    EXPECT_EQ(queue.takeErrors(), std::vector<std::string>{"task failed"});
    // Taking the errors empties the list, so the same failure is not reported twice.
    EXPECT_TRUE(queue.takeErrors().empty());
}

TEST(HostQueue, AClosedQueueDropsAndRefusesTasks) {
    sim::MainThreadQueue queue;
    bool ran = false;
    queue.post([&] { ran = true; });
    // close answers how many waiting tasks it dropped. The dropped task does not run in the next
    // pump, and a refused post is told by the false it answers.
    EXPECT_EQ(queue.close(), 1u);
    EXPECT_FALSE(queue.post([&] { ran = true; }));
    EXPECT_EQ(queue.runPending(), 0u);
    EXPECT_FALSE(ran);
    queue.reopen();
    EXPECT_TRUE(queue.post([&] { ran = true; }));
    queue.runPending();
    EXPECT_TRUE(ran);
}

TEST_F(FixtureHost, ATaskPostedFromAWorkerThreadRunsWhenTheHostPumps) {
    start();
    host->runMenuCommand("Post From Thread");
    EXPECT_TRUE(alerts().empty()); // the task waits for the host
    // Nothing waits for the worker here: the check relies on the menu command returning only after
    // the task has been posted.
    EXPECT_EQ(host->mainThreadQueue().pendingCount(), 1u);
    EXPECT_EQ(host->pump(), 1u);
    EXPECT_EQ(alerts(), std::vector<std::string>{"Task: task ran on the main thread"});
    EXPECT_NE(report().find("posted 0x00000000"), std::string::npos);
}

TEST_F(FixtureHost, TasksStillWaitingAtQuitRunBeforeTheAddOnIsFreed) {
    start();
    host->runMenuCommand("Post From Thread");
    // The test does not pump, so the alert expected below can only come from quit running the task
    // itself.
    host->quit();
    EXPECT_EQ(alerts(), std::vector<std::string>{"Task: task ran on the main thread"});
    // Once the add-on is gone, the table's entries no longer take tasks.
    EXPECT_EQ(host->functionTable().postToMainThread([] {}), APIERR_GENERAL);
}

TEST_F(FixtureHost, AWorkerThreadReadsTheHostWhileTheMainThreadEdits) {
    sim::HostOptions lenient;
    lenient.strict = false; // the worker reads the host itself, which a strict host refuses
    start(lenient);
    host->runMenuCommand("Background Export");
    double x = 0;
    // The condition doubles as the main thread's work: every time it is asked, it moves the wall
    // by a longer step (1, 2, 3...) and then looks for the worker's closing alert.
    const bool finished = host->pumpUntil([&] {
        host->moveElement(host_test::wallA, {x += 1, 0, 0}); // new snapshots while the worker exports
        return !alerts().empty();
    });
    ASSERT_TRUE(finished);
    const std::vector<std::string> shown = alerts();
    ASSERT_EQ(shown.size(), 1u);
    // rfind from position 0 tests for a prefix. The generation id at the end depends on how many
    // edits got in, so it is left open.
    EXPECT_EQ(shown[0].rfind("Background: 50 exports, 3 elements, highest generation id ", 0), 0u)
        << shown[0];
    EXPECT_EQ(errorCount(), 0u);
}

TEST_F(FixtureHost, AScenarioCanCancelTheProgressWindow) {
    start();
    EXPECT_EQ(host->runMenuCommand("Progress"), NoError);
    // Set between two commands, this holds for the next window alone: the run before it and the
    // run after it both finish.
    host->cancelProgress(3); // the third cancel query answers "cancelled"
    EXPECT_EQ(host->runMenuCommand("Progress"), APIERR_CANCEL);
    EXPECT_EQ(host->runMenuCommand("Progress"), NoError); // a new window starts uncancelled
    const std::string journal = report();
    // One unbroken piece of the journal covers the three runs, so an extra entry between them
    // fails too.
    EXPECT_NE(journal.find("progress done;progress cancelled at 3;progress done;"), std::string::npos)
        << journal;
    EXPECT_TRUE(host->transcript().contains(sim::LineKind::Progress, "open \"Fixture Work\", 1 phase(s)"));
    EXPECT_TRUE(host->transcript().contains(sim::LineKind::Progress, "phase \"counting\", maximum 5"));
    EXPECT_TRUE(host->transcript().contains(sim::LineKind::Progress, "cancel pressed"));
    EXPECT_FALSE(host->progressWindow().isOpen());
}

// A quit that reaches the host from the progress window's event loop, inside the add-on's command: the
// host does not unload the module under the add-on's own call. The command goes on whole, and the quit
// follows once it has returned.
TEST_F(FixtureHost, AQuitInsideTheAddOnsCommandWaitsUntilTheCommandReturns) {
    start();
    // The callback runs inside runMenuCommand below, while the add-on's own call is still on the
    // stack.
    host->progressWindow().whenPhaseStarts("counting", [&] {
        host->quit();
        EXPECT_TRUE(host->hasAddOn());
        EXPECT_TRUE(host->isQuitWaiting());
        host->quit(); // asked twice, it still quits once
    });
    EXPECT_EQ(host->runMenuCommand("Progress"), NoError);
    EXPECT_FALSE(host->hasAddOn());
    EXPECT_FALSE(host->isQuitWaiting());
    EXPECT_EQ(errorCount(), 0u);

    const sim::Transcript& lines = host->transcript();
    // The later searches start from this line, so matching lines written before the quit was asked
    // for do not count.
    const auto asked = lines.find(sim::LineKind::Host, "quit asked for while the add-on works");
    ASSERT_TRUE(asked);
    const auto windowClosed = lines.find(sim::LineKind::Progress, "close", *asked);
    const auto commandReturned = lines.find(sim::LineKind::Menu, "\"Progress\" (", *asked);
    const auto quitEvent = lines.find(sim::LineKind::Event, "APINotify_Quit", *asked);
    const auto freed = lines.find(sim::LineKind::AddOn, "FreeData -> 0", *asked);
    ASSERT_TRUE(windowClosed && commandReturned && quitEvent && freed) << lines.str();
    // The order is the point: window closed, command returned, quit event sent, add-on freed.
    EXPECT_LT(*windowClosed, *commandReturned);
    EXPECT_LT(*commandReturned, *quitEvent);
    EXPECT_LT(*quitEvent, *freed);
    const std::vector<std::string> addOnLines = lines.texts(sim::LineKind::AddOn, *asked);
    EXPECT_EQ(std::count_if(addOnLines.begin(), addOnLines.end(),
                            [](const std::string& text) { return text.starts_with("FreeData"); }),
              1); // asked twice, quit once
}

TEST(HostProgress, ACancelStaysPressedUntilTheWindowCloses) {
    sim::Transcript lines;
    sim::ProgressWindow progress(lines);
    API_ProgressRequest request;
    request.text = "Work";
    request.number = 2;
    progress.request(Progress_Open, &request);
    // The second query is the first to answer cancelled, and the third repeats it. A cancelled
    // window still takes new values, as the 7 below shows.
    progress.cancelAfter(2);
    EXPECT_EQ(progress.request(Progress_IsCanceled, nullptr), NoError);
    EXPECT_EQ(progress.request(Progress_IsCanceled, nullptr), APIERR_CANCEL);
    EXPECT_EQ(progress.request(Progress_IsCanceled, nullptr), APIERR_CANCEL);
    request.number = 7;
    progress.request(Progress_SetValue, &request);
    EXPECT_EQ(progress.value(), 7);
    progress.request(Progress_Close, nullptr);
    EXPECT_EQ(progress.request(Progress_IsCanceled, nullptr), NoError);
    EXPECT_EQ(progress.request(FourCC("XXXX"), &request), APIERR_GENERAL);
}

} // namespace
