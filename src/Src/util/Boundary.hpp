#pragma once
// Where an exception stops: the add-on's entry points, the handlers the host calls, a command, a pass,
// one element of a transfer. At each such boundary the exception becomes a log record (with the
// boundary's own call site) and the host error code or outcome that the boundary answers.
//
//     try {
//         ...
//     } catch (...) {
//         VEXA_LOG_CAUGHT(err, "command {}: ", id);
//         return APIERR_GENERAL;
//     }

#include "util/Log.hpp"

#include <string>
#include <string_view>

namespace util {

// The log text of an exception nobody can describe.
inline constexpr std::string_view kUnknownExceptionText = "Unkown exception.";

// The exception being handled, as a log text: a host exception's description and message, a standard
// exception's text, kUnknownExceptionText for anything else. Only inside a catch block.
std::string caughtExceptionText();

} // namespace util

// Inside a catch block: one record at `level` (trace, debug, info, warn, err, critical): the prefix,
// formatted with the arguments that follow it, then caughtExceptionText().
#define VEXA_LOG_CAUGHT(severity, ...)                                                                       \
    VEXA_LOG(::spdlog::level::severity, "{}{}", ::fmt::format(__VA_ARGS__), ::util::caughtExceptionText())

// One step of a sequence whose steps must all run (the module's unloading, the way back to the unlinked
// state): the step, a callable, runs; an exception it throws is logged with `what` and the next step
// runs. A macro, so that the record carries the call site of the sequence, as VEXA_LOG_CAUGHT's do:
//
//     VEXA_GUARDED_STEP("destroy the palette", [] { ui::DestroyPalette(); });
#define VEXA_GUARDED_STEP(what, ...)                                                                         \
    do {                                                                                                     \
        try {                                                                                                \
            (__VA_ARGS__)();                                                                                 \
        } catch (...) {                                                                                      \
            try {                                                                                            \
                VEXA_LOG_CAUGHT(err, "{}: ", what);                                                          \
            } catch (...) {                                                                                  \
                /* The log itself failed; the sequence goes on. */                                           \
            }                                                                                                \
        }                                                                                                    \
    } while (0)
