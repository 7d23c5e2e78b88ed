// Splitting scenario lines into words.

#include "sim/Scenario.hpp"
#include "sim/os/Environment.hpp"
#include "sim/os/UserFolders.hpp"
#include "sim/os/Utf8Path.hpp"

#include <optional>
#include <stdexcept>

namespace sim {

namespace {

[[noreturn]] void bad(const std::string& message) {
    throw std::invalid_argument(message);
}

// The value of ${NAME}: the host's own variable, else the environment variable NAME.
std::string variableValue(const std::string& name) {
    // This one name is answered by the host itself, so an environment variable of the same name is
    // never consulted.
    if (name == kUserConfigFolderVariable) {
        // Where the add-on keeps its configuration: the same text on every platform names it.
        const std::filesystem::path folder = os::userConfigFolder();
        if (folder.empty()) {
            bad("the user's configuration folder (" + name + ") is not known");
        }
        return os::utf8Of(folder);
    }
    const std::optional<std::string> value = os::environmentVariable(name);
    if (!value) {
        bad("the environment variable " + name + " is not set");
    }
    return *value;
}

// Replaces ${NAME} by its value.
std::string expandVariables(std::string_view text) {
    std::string out;
    // A single pass over the text: a value goes straight to the output and is not scanned again,
    // so a value that itself contains ${...} stays as it is. A '$' without '{' after it is copied
    // like any other character.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '$' && i + 1 < text.size() && text[i + 1] == '{') {
            // The first '}' ends the name, so references do not nest.
            const std::size_t close = text.find('}', i + 2);
            if (close == std::string_view::npos) {
                bad("unterminated ${...}");
            }
            out += variableValue(std::string(text.substr(i + 2, close - i - 2)));
            // Leaves i on the closing brace; the loop's own ++i then steps past it.
            i = close;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

std::vector<std::string> splitScenarioLine(std::string_view line) {
    std::vector<std::string> words;
    std::size_t i = 0;
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (i < line.size()) {
        while (i < line.size() && blank(line[i])) {
            ++i;
        }
        // A '#' starts a comment only where a word would begin: a#b is one word, and a quoted "#"
        // is text.
        if (i >= line.size() || line[i] == '#') {
            break;
        }
        std::string word;
        // Quoted and bare pieces that touch form one word: ab"c d"e gives abc de.
        while (i < line.size() && !blank(line[i])) {
            if (line[i] != '"') {
                word += line[i++];
                continue;
            }
            ++i; // opening quote
            bool closed = false;
            while (i < line.size()) {
                const char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c == '\\' && i < line.size()) {
                    const char e = line[i++];
                    word += e == 'n' ? '\n' : e == 't' ? '\t' : e;
                } else {
                    word += c;
                }
            }
            if (!closed) {
                bad("unterminated quoted text");
            }
        }
        // Expansion comes after splitting, so a value with blanks or quotes stays within its word.
        // Quoted text is expanded too, and "" gives an empty word instead of none.
        words.push_back(expandVariables(word));
    }
    return words;
}

} // namespace sim
