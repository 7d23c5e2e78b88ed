#pragma once
// Runs a piece of a test under a locale whose decimal separator is a comma, as a host started in a
// German or French desktop does. scripts/setup.sh generates de_DE.UTF-8; without any such locale the
// caller skips.

#include <clocale>
#include <string>

namespace shelltest {

class ScopedCommaLocale {
public:
    ScopedCommaLocale() : previous(std::setlocale(LC_ALL, nullptr)) {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8"}) {
            if (std::setlocale(LC_ALL, name) != nullptr) {
                const std::lconv* numbers = std::localeconv();
                if (numbers != nullptr && std::string(numbers->decimal_point) == ",") {
                    active = true;
                    return;
                }
            }
        }
        std::setlocale(LC_ALL, previous.c_str());
    }
    ~ScopedCommaLocale() { std::setlocale(LC_ALL, previous.c_str()); }
    ScopedCommaLocale(const ScopedCommaLocale&) = delete;
    ScopedCommaLocale& operator=(const ScopedCommaLocale&) = delete;

    // False when no locale with a decimal comma is installed.
    bool isActive() const { return active; }

private:
    std::string previous;
    bool active = false;
};

} // namespace shelltest
