#pragma once
// Fixtures shared by the platform tests, on POSIX and on Windows: environment variables changed for
// one test and restored after it, and a registry key of the test's own.

#include "support/ScopedEnv.hpp"
#include "support/TempFolder.hpp"
#include "util/platform.hpp"

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace platform_test {

class ScopedEnvironment {
public:
    ScopedEnvironment() = default;
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
    ~ScopedEnvironment() {
        for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
            test_support::setEnvironmentValue(it->first, it->second);
        }
    }

    // nullopt removes the variable.
    void set(const std::string& name, const std::optional<std::string>& value) {
        saved.emplace_back(name, test_support::environmentValue(name));
        test_support::setEnvironmentValue(name, value);
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

// A registry key of the test's own, under which the test creates what it needs; gone afterwards. On
// POSIX the store lives in a roaming folder of the test's own; on Windows the key is a fresh one in the
// real hive, deleted with everything below it.
class ScratchRegistry {
public:
    ScratchRegistry()
        : root(u"SOFTWARE\\VexaPlatformTest\\" +
               platform::utf8ToUtf16(platform::guidToString(platform::newGuid()))) {
#ifndef _WIN32
        environment.set("XDG_CONFIG_HOME", roaming.path().string());
#endif
    }
    ~ScratchRegistry() {
#ifdef _WIN32
        const std::wstring key(root.begin(), root.end());
        RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
#endif
    }
    ScratchRegistry(const ScratchRegistry&) = delete;
    ScratchRegistry& operator=(const ScratchRegistry&) = delete;

    // The scratch key, or a key below it.
    std::u16string key(std::u16string_view below = {}) const {
        return below.empty() ? root : root + u"\\" + std::u16string(below);
    }

private:
#ifndef _WIN32
    test_support::TempFolder roaming;
    ScopedEnvironment environment;
#endif
    std::u16string root;
};

} // namespace platform_test
