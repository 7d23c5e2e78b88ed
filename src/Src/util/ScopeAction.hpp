#pragma once
// A callable held in a local object and run when the scope ends, on every path (normal return or
// exception). Used for palette refreshes, timed sections, progress-window closing and disconnects.

#include <exception>
#include <utility>

namespace util {

template <typename F> class ScopeAction {
public:
    explicit ScopeAction(F action) : action(std::move(action)) {}
    ~ScopeAction() {
        // An action must not throw out of a destructor; a failing action is dropped.
        try {
            action();
        } catch (...) {
        }
    }
    ScopeAction(const ScopeAction&) = delete;
    ScopeAction& operator=(const ScopeAction&) = delete;

private:
    F action;
};

template <typename F> ScopeAction(F) -> ScopeAction<F>;

} // namespace util
