// The 3D view's camera and its observers.

#include "Modeler.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace {

using Modeler::Camera;

// Both points move with x, so cameras made from different x values differ and a test can tell
// which change an observer saw last.
Camera cameraAt(double x) {
    return Camera({x, 0, 1.6}, {x, 10, 1.6}, 0, 1.0);
}

class RecordingObserver : public Modeler::ISightObserver {
public:
    void CameraChanged(const Camera& camera) override {
        ++changes;
        last = camera;
        // An empty std::function throws when called, hence the check. The hook runs after the
        // count and camera are stored, so it can already rely on both.
        if (onChange) {
            onChange();
        }
    }
    void SourceDestroyed(Modeler::Sight* sight) override { destroyedSource = sight; }

    int changes = 0;
    Camera last;
    Modeler::Sight* destroyedSource = nullptr;
    std::function<void()> onChange;
};

TEST(CameraTest, IsNearComparesEveryCoordinateAndAngle) {
    const Camera base({1, 2, 3}, {4, 5, 6}, 0.1, 1.0);
    // The one difference is 0.0005, inside the tolerance of 0.001.
    EXPECT_TRUE(base.IsNear(Camera({1.0005, 2, 3}, {4, 5, 6}, 0.1, 1.0), 0.001));
    // Each camera differs from base in a single value by 0.01, which is too much for 0.001 but
    // within 0.02. A comparison that skipped one of these values would fail on its row.
    const Camera changed[] = {
        Camera({1.01, 2, 3}, {4, 5, 6}, 0.1, 1.0), Camera({1, 2, 3.01}, {4, 5, 6}, 0.1, 1.0),
        Camera({1, 2, 3}, {4, 5.01, 6}, 0.1, 1.0), Camera({1, 2, 3}, {4, 5, 6}, 0.11, 1.0),
        Camera({1, 2, 3}, {4, 5, 6}, 0.1, 1.01),
    };
    for (const Camera& other : changed) {
        EXPECT_FALSE(base.IsNear(other, 0.001));
        EXPECT_TRUE(base.IsNear(other, 0.02));
    }
}

TEST(SightTest, ObserversHearCameraChangesOnTheCallingThreadAndMayReadTheSight) {
    RecordingObserver a, b; // outlive the sight, which tells its remaining observers when it goes
    Modeler::Sight sight;
    sight.Attach(a);
    sight.Attach(b);
    EXPECT_EQ(sight.ObserverCount(), 2u);
    Camera seenInside;
    a.onChange = [&] { seenInside = sight.GetCamera(); }; // would deadlock if the lock were held
    sight.SetCamera(cameraAt(3));
    EXPECT_EQ(a.changes, 1);
    EXPECT_EQ(b.changes, 1);
    // A tolerance of 0 demands equal values, and it works only if the comparison lets a difference
    // equal to the tolerance pass.
    EXPECT_TRUE(seenInside.IsNear(cameraAt(3), 0));
    EXPECT_TRUE(b.last.IsNear(cameraAt(3), 0));

    sight.Detach(b);
    sight.SetCamera(cameraAt(4));
    EXPECT_EQ(a.changes, 2);
    EXPECT_EQ(b.changes, 1);
}

TEST(SightTest, AnObserverAttachedTwiceHearsEveryChangeTwiceUntilDetachedTwice) {
    RecordingObserver a;
    Modeler::Sight sight;
    sight.Attach(a);
    sight.Attach(a); // the host keeps both registrations
    EXPECT_EQ(sight.ObserverCount(), 2u);
    sight.SetCamera(cameraAt(1));
    EXPECT_EQ(a.changes, 2);
    // Takes away one of the two registrations, so the next change adds one call: 2 + 1 = 3.
    sight.Detach(a);
    sight.SetCamera(cameraAt(2));
    EXPECT_EQ(a.changes, 3);
    sight.Detach(a);
    sight.SetCamera(cameraAt(3));
    EXPECT_EQ(a.changes, 3);
    EXPECT_EQ(sight.ObserverCount(), 0u);
}

TEST(SightTest, AnObserverDetachedDuringANotificationIsNotCalled) {
    RecordingObserver first, second;
    Modeler::Sight sight;
    // Relies on observers being called in the order they were attached, so that first runs before
    // second. The sight must then notice the removal in mid-round and not simply work through a
    // list copied at the start.
    first.onChange = [&] { sight.Detach(second); };
    sight.Attach(first);
    sight.Attach(second);
    sight.SetCamera(cameraAt(1));
    EXPECT_EQ(first.changes, 1);
    EXPECT_EQ(second.changes, 0);
}

TEST(SightTest, DestructionTellsTheRemainingObservers) {
    RecordingObserver stays, left;
    Modeler::Sight* address = nullptr;
    {
        Modeler::Sight sight;
        // Kept for comparison only; the sight is gone when the address is checked, so it must not
        // be dereferenced.
        address = &sight;
        sight.Attach(stays);
        sight.Attach(left);
        sight.Detach(left);
    }
    EXPECT_EQ(stays.destroyedSource, address);
    EXPECT_EQ(left.destroyedSource, nullptr);
}

class CountingObserver : public Modeler::ISightObserver {
public:
    void CameraChanged(const Camera&) override { ++changes; }
    // Atomic because several threads may call the same observer at once: each change is delivered
    // on the thread that made it.
    std::atomic<int> changes{0};
};

TEST(SightTest, CameraChangesFromSeveralThreadsReachEveryObserverOnce) {
    // Declared before the sight because it stays attached to the end and must still exist when the
    // sight's destructor notifies it.
    CountingObserver watcher;
    Modeler::Sight sight;
    sight.Attach(watcher);
    constexpr int Threads = 4, ChangesPerThread = 200;
    CountingObserver passing[Threads]; // attach and detach while other threads notify
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t) {
        // t is captured by value; by reference, the threads would read the loop variable while it
        // changes.
        threads.emplace_back([&, t] {
            for (int i = 0; i < ChangesPerThread; ++i) {
                sight.Attach(passing[t]);
                // The thread's own observer is attached around this call, so it hears all 200 of
                // these changes and perhaps some made by other threads meanwhile.
                sight.SetCamera(cameraAt(t * 1000 + i));
                sight.Detach(passing[t]);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // Exact, unlike the check below: watcher is attached throughout, so 4 * 200 = 800 calls, none
    // lost or doubled while the observer list changes.
    EXPECT_EQ(watcher.changes, Threads * ChangesPerThread);
    for (const auto& observer : passing) {
        EXPECT_GE(observer.changes, ChangesPerThread); // at least its own thread's changes
    }
    // Only watcher is left, so every Attach in the threads was matched by its Detach.
    EXPECT_EQ(sight.ObserverCount(), 1u);
}

} // namespace
