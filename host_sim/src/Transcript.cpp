/*
 * Keeps lines of text with their kind in the order they were added, and can echo them to a stream
 * along with a passing status line on a terminal. One mutex guards the entries, the status flag
 * and the writes to the stream, so lines from several threads do not mix. The methods here only
 * append, so a size() taken before an action can serve as `from` in find() or texts() to look at
 * later lines alone.
 */
#include "sim/Transcript.hpp"

namespace sim {

std::string_view prefixOf(LineKind kind) {
    switch (kind) {
    case LineKind::AddOn:
        return "[addon]";
    case LineKind::Host:
        return "[host]";
    case LineKind::Menu:
        return "[menu]";
    case LineKind::Command:
        return "[command]";
    case LineKind::Event:
        return "[event]";
    case LineKind::Edit:
        return "[edit]";
    case LineKind::Camera:
        return "[camera]";
    case LineKind::Dialog:
        return "[dialog]";
    case LineKind::Alert:
        return "[alert]";
    case LineKind::Palette:
        return "[palette]";
    case LineKind::Progress:
        return "[progress]";
    case LineKind::Task:
        return "[task]";
    case LineKind::Script:
        return "[script]";
    case LineKind::Error:
        return "[error]";
    }
    return "[?]";
}

std::string TranscriptLine::formatted() const {
    return std::string(prefixOf(kind)) + " " + text;
}

// A null stream forces `terminal` to false, so status() can test that flag alone before it writes.
Transcript::Transcript(std::ostream* echo, bool terminal)
    : echo(echo), terminal(terminal && echo != nullptr) {}

void Transcript::add(LineKind kind, std::string text) {
    std::lock_guard lock(linesMutex);
    entries.push_back(TranscriptLine{kind, std::move(text)});
    if (echo != nullptr) {
        // The status text ends without a line break; unless it is erased first, the new line would
        // be written right behind it.
        clearStatusLocked();
        *echo << entries.back().formatted() << '\n' << std::flush;
    }
}

void Transcript::status(std::string_view text) {
    std::lock_guard lock(linesMutex);
    if (!terminal) {
        return;
    }
    *echo << "\r\033[K" << text << std::flush;
    statusShown = true;
}

void Transcript::clearStatus() {
    std::lock_guard lock(linesMutex);
    clearStatusLocked();
}

// The caller must already hold linesMutex, as add() and clearStatus() do. The flag is set only in
// status(), past its terminal test, so `echo` is not null when it is used here.
void Transcript::clearStatusLocked() {
    if (statusShown) {
        *echo << "\r\033[K" << std::flush;
        statusShown = false;
    }
}

std::vector<TranscriptLine> Transcript::lines() const {
    std::lock_guard lock(linesMutex);
    return entries;
}

std::size_t Transcript::size() const {
    std::lock_guard lock(linesMutex);
    return entries.size();
}

// The index counts from the start of the transcript, not from `from`; passing the result plus one
// finds the next match. A `from` past the end finds nothing.
std::optional<std::size_t> Transcript::find(LineKind kind, std::string_view text, std::size_t from) const {
    std::lock_guard lock(linesMutex);
    for (std::size_t i = from; i < entries.size(); ++i) {
        if (entries[i].kind == kind && entries[i].text.find(text) != std::string::npos) {
            return i;
        }
    }
    return std::nullopt;
}

std::vector<std::string> Transcript::texts(LineKind kind, std::size_t from) const {
    std::lock_guard lock(linesMutex);
    std::vector<std::string> out;
    for (std::size_t i = from; i < entries.size(); ++i) {
        if (entries[i].kind == kind) {
            out.push_back(entries[i].text);
        }
    }
    return out;
}

std::string Transcript::str() const {
    std::lock_guard lock(linesMutex);
    std::string out;
    for (const TranscriptLine& line : entries) {
        out += line.formatted();
        out += '\n';
    }
    return out;
}

} // namespace sim
