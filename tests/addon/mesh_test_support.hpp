#pragma once
// Test surroundings for model extraction: temporary folders, a captured log, an environment override
// and a host function table whose progress window is the simulated host's, with every request recorded.

#include "HostAPI.hpp"
#include "shell_test_support.hpp"
#include "sim/ProgressWindow.hpp"
#include "sim/Transcript.hpp"
#include "support/TempFolder.hpp"
#include "support/files.hpp"

#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

extern "C" void SetImportedFuncAddrs(const HostFunctionTable* table);

namespace mesh_test {

// A fresh folder removed with everything in it at the end, the files in it, and an environment variable
// set (or, with nullopt, removed) for the scope.
using test_support::readFile;
using test_support::TempFolder;
using test_support::writeFile;
using ScopedEnvironment = shelltest::ScopedEnv;

struct LogRecord {
    spdlog::level::level_enum level;
    std::string function;
    std::string message;
};

// Makes a recording logger the default one for the scope and gives the previous one back afterwards.
class LogCapture {
public:
    LogCapture() : previous(spdlog::default_logger()) {
        auto logger = std::make_shared<spdlog::logger>("VERova", sink);
        logger->set_level(spdlog::level::trace);
        spdlog::set_default_logger(logger);
    }
    ~LogCapture() { spdlog::set_default_logger(previous); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogRecord> records() const { return sink->records(); }
    // Records other than the timed sections' info lines.
    std::vector<LogRecord> problems() const {
        std::vector<LogRecord> result;
        for (const LogRecord& record : records()) {
            if (record.level > spdlog::level::info) {
                result.push_back(record);
            }
        }
        return result;
    }

private:
    class Sink : public spdlog::sinks::base_sink<std::mutex> {
    public:
        std::vector<LogRecord> records() const {
            std::lock_guard lock(recordsMutex);
            return kept;
        }

    protected:
        void sink_it_(const spdlog::details::log_msg& msg) override {
            std::lock_guard lock(recordsMutex);
            kept.push_back(LogRecord{msg.level, msg.source.funcname == nullptr ? "" : msg.source.funcname,
                                     std::string(msg.payload.begin(), msg.payload.end())});
        }
        void flush_() override {}

    private:
        mutable std::mutex recordsMutex;
        std::vector<LogRecord> kept;
    };

    std::shared_ptr<Sink> sink = std::make_shared<Sink>();
    std::shared_ptr<spdlog::logger> previous;
};

struct ProgressRequest {
    std::uint32_t code = 0;
    std::string text;
    std::int32_t number = 0;
    bool showPercent = false;
    GSErrCode answer = NoError;
    std::chrono::steady_clock::time_point at;
};

// Installs a host function table whose progress window is the simulated host's, recording every
// request. One at a time: the table holds a plain function pointer.
class ProgressHost {
public:
    ProgressHost() {
        current() = this;
        HostFunctionTable table;
        table.progressWindow = &dispatch;
        SetImportedFuncAddrs(&table);
    }
    ~ProgressHost() {
        SetImportedFuncAddrs(nullptr);
        current() = nullptr;
    }
    ProgressHost(const ProgressHost&) = delete;
    ProgressHost& operator=(const ProgressHost&) = delete;

    // The `queries`-th next cancel query answers the host's cancel code, and every one after it.
    void cancelAfter(std::int32_t queries) { window.cancelAfter(queries); }
    // From then on the host answers those queries with `code` instead of its cancel code.
    void cancelAfter(std::int32_t queries, GSErrCode code) {
        window.cancelAfter(queries);
        cancelAnswer = code;
    }

    // Starting a phase of this text throws, as a host failure inside a pass would (empty: none does).
    void throwOnPhase(std::string text) { throwingPhase = std::move(text); }
    // Starting a phase of this text first runs `action` (on the thread that starts the phase).
    void onPhase(std::string text, std::function<void()> action) {
        actionPhase = std::move(text);
        phaseAction = std::move(action);
    }

    std::vector<ProgressRequest> requests(std::uint32_t code) const {
        std::lock_guard lock(requestsMutex);
        std::vector<ProgressRequest> result;
        for (const ProgressRequest& request : all) {
            if (request.code == code) {
                result.push_back(request);
            }
        }
        return result;
    }
    std::vector<std::int32_t> values() const {
        std::vector<std::int32_t> result;
        for (const ProgressRequest& request : requests(Progress_SetValue)) {
            result.push_back(request.number);
        }
        return result;
    }

private:
    static ProgressHost*& current() {
        static ProgressHost* host = nullptr;
        return host;
    }
    static GSErrCode dispatch(std::uint32_t code, const API_ProgressRequest* request) {
        ProgressHost* host = current();
        ProgressRequest record{
            code,    request->text.ToUtf8(),          request->number, request->showPercent,
            NoError, std::chrono::steady_clock::now()};
        if (code == Progress_StartPhase && !host->throwingPhase.empty() &&
            record.text == host->throwingPhase) {
            throw std::runtime_error("the host failed to start the phase " + record.text);
        }
        if (code == Progress_StartPhase && host->phaseAction && record.text == host->actionPhase) {
            host->phaseAction();
        }
        record.answer = host->window.request(code, request);
        if (code == Progress_IsCanceled && record.answer == APIERR_CANCEL) {
            record.answer = host->cancelAnswer;
        }
        std::lock_guard lock(host->requestsMutex);
        host->all.push_back(record);
        return record.answer;
    }

    sim::Transcript transcript;
    sim::ProgressWindow window{transcript};
    GSErrCode cancelAnswer = APIERR_CANCEL;
    std::string throwingPhase;
    std::string actionPhase;
    std::function<void()> phaseAction;
    mutable std::mutex requestsMutex;
    std::vector<ProgressRequest> all;
};

} // namespace mesh_test
