#pragma once
// A bound on the memory one thread may take while it imports a model, so that a file whose header
// claims billions of vertices is refused at its first allocation instead of taking the machine's memory.
//
// The simulated host replaces the global operator new and delete (ImportMemoryBudget.cpp): they count
// the blocks of the thread that holds a budget, and refuse (std::bad_alloc) an allocation that would
// take that thread past its budget. Other threads, and this one outside the budget's scope, allocate as
// usual; a process-wide limit would refuse the add-on's and the stand-in's memory as well.

#include <cstddef>
#include <cstdint>

namespace sim::detail {

class ImportMemoryBudget {
public:
    // `bytes`: what this thread may hold, in blocks it allocates from now on, while the budget lives.
    explicit ImportMemoryBudget(std::uint64_t bytes);
    ~ImportMemoryBudget();
    ImportMemoryBudget(const ImportMemoryBudget&) = delete;
    ImportMemoryBudget& operator=(const ImportMemoryBudget&) = delete;

    // Whether an allocation of this thread was refused for the budget (asked on the budget's thread).
    bool exceeded() const;

private:
    // The thread's budget before this one, back in force when this one ends.
    bool outerActive;
    std::uint64_t outerLimit;
    std::int64_t outerHeld;
    bool outerExceeded;
};

} // namespace sim::detail
