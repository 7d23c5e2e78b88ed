/*
 * Routes the program's global new and delete through allocate and release, which keep a running
 * byte count in a thread-local record. An ImportMemoryBudget object installs a fresh record and
 * puts the previous one back when destroyed, so budgets nest and must end on their own thread, in
 * reverse order.
 */
#include "ImportMemoryBudget.hpp"

#include "sim/os/Allocation.hpp"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace sim::detail {

namespace {

// The budget of this thread. Constant-initialised: operator new may run before any constructor.
struct ThreadBudget {
    bool active = false;
    std::uint64_t limit = 0;
    std::int64_t held = 0; // may go below 0 when blocks allocated before the budget are freed
    bool exceeded = false;
};

thread_local constinit ThreadBudget budget{};

// A zero size becomes 1 because malloc(0) may return null, which would look like a failure.
void* allocate(std::size_t size) {
    if (size == 0) {
        size = 1;
    }
    if (budget.active) {
        // With limit 100 and held 90 a request for 16 is refused; with held -20 the room is 120.
        // Negative room is tested first, since the unsigned cast would turn it into a huge value.
        const std::int64_t room = static_cast<std::int64_t>(budget.limit) - budget.held;
        if (room < 0 || size > static_cast<std::uint64_t>(room)) {
            budget.exceeded = true;
            throw std::bad_alloc();
        }
    }
    void* block = nullptr;
    while ((block = std::malloc(size)) == nullptr) {
        // The handler may free memory, so malloc is tried again after it.
        const std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) {
            throw std::bad_alloc();
        }
        handler();
    }
    if (budget.active) {
        // Counts the block's usable size, which release can ask for again, so both sides match.
        budget.held += static_cast<std::int64_t>(os::usableSize(block));
    }
    return block;
}

// A refusal by the budget still sets exceeded, although the caller sees only null.
void* allocateNoThrow(std::size_t size) noexcept {
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}

void release(void* block) noexcept {
    if (block == nullptr) {
        return;
    }
    if (budget.active) {
        budget.held -= static_cast<std::int64_t>(os::usableSize(block));
    }
    std::free(block);
}

} // namespace

ImportMemoryBudget::ImportMemoryBudget(std::uint64_t bytes)
    : outerActive(budget.active), outerLimit(budget.limit), outerHeld(budget.held),
      outerExceeded(budget.exceeded) {
    budget = ThreadBudget{true, bytes, 0, false};
}

ImportMemoryBudget::~ImportMemoryBudget() {
    budget = ThreadBudget{outerActive, outerLimit, outerHeld, outerExceeded};
}

bool ImportMemoryBudget::exceeded() const {
    return budget.exceeded;
}

} // namespace sim::detail

// The replaceable allocation functions of the whole program (the aligned ones stay the library's: they
// are not counted).
void* operator new(std::size_t size) {
    return sim::detail::allocate(size);
}
void* operator new[](std::size_t size) {
    return sim::detail::allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return sim::detail::allocateNoThrow(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return sim::detail::allocateNoThrow(size);
}
void operator delete(void* block) noexcept {
    sim::detail::release(block);
}
void operator delete[](void* block) noexcept {
    sim::detail::release(block);
}
void operator delete(void* block, std::size_t) noexcept {
    sim::detail::release(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    sim::detail::release(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    sim::detail::release(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    sim::detail::release(block);
}
