#pragma once
// The lock of the stand-in's state. Its holders keep it for a fraction of a microsecond, while node
// building comes from several threads at once: a thread that finds it taken spins a little and then
// yields, rather than going to sleep in the kernel, because sleeping and being woken again costs far
// more than the work it waits for.

#include <atomic>
#include <thread>

namespace standin {

class SpinMutex {
public:
    void lock() noexcept {
        int spins = 0;
        while (locked_.exchange(true, std::memory_order_acquire)) {
            while (locked_.load(std::memory_order_relaxed)) {
                if (++spins < kSpinsBeforeYield) {
                    relax();
                } else {
                    std::this_thread::yield();
                }
            }
        }
    }
    bool try_lock() noexcept {
        return !locked_.load(std::memory_order_relaxed) && !locked_.exchange(true, std::memory_order_acquire);
    }
    void unlock() noexcept { locked_.store(false, std::memory_order_release); }

private:
    static constexpr int kSpinsBeforeYield = 200;

    static void relax() noexcept {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }

    std::atomic<bool> locked_{false};
};

} // namespace standin
