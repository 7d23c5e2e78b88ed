#pragma once
// The simulated host's transcript: one readable line per thing that happened, with a prefix per kind
// ("[menu] ...", "[dialog] ..."). Lines may come from any thread. Error lines mark problems the host
// noticed while the add-on ran (a dialog that would not close, a dialog shown off the main thread...);
// the scenario runner fails the step during which one was written.

#include <cstddef>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

enum class LineKind {
    AddOn,    // loading, entry points, unloading
    Host,     // host services the add-on asked for (model export, ...)
    Menu,     // registration, flags, commands run
    Command,  // command bodies run under a name
    Event,    // project, element and attribute events delivered
    Edit,     // model edits
    Camera,   // 3D view camera moves
    Dialog,   // modal dialogs, file and folder choosers, and how they were answered
    Alert,    // host alerts
    Palette,  // palettes shown, hidden, clicked
    Progress, // the progress window
    Task,     // main-thread tasks
    Script,   // scenario steps
    Error,    // a problem noticed by the host
};

std::string_view prefixOf(LineKind kind);

struct TranscriptLine {
    LineKind kind = LineKind::Host;
    std::string text;

    std::string formatted() const; // "[menu] text"
};

class Transcript {
public:
    // `echo`: where lines are printed as they come (nullptr: nowhere). `terminal`: the echo stream is a
    // terminal, so transient status lines (the progress bar) may be drawn and redrawn on it.
    explicit Transcript(std::ostream* echo = nullptr, bool terminal = false);

    void add(LineKind kind, std::string text);

    // A transient line redrawn in place (terminal only; never part of the transcript).
    void status(std::string_view text);
    void clearStatus();

    std::vector<TranscriptLine> lines() const;
    std::size_t size() const;
    // Index of the first line at or after `from` of that kind whose text contains `text`.
    std::optional<std::size_t> find(LineKind kind, std::string_view text, std::size_t from = 0) const;
    bool contains(LineKind kind, std::string_view text, std::size_t from = 0) const {
        return find(kind, text, from).has_value();
    }
    // Texts of the lines of that kind at or after `from`.
    std::vector<std::string> texts(LineKind kind, std::size_t from = 0) const;
    // Every line, formatted, one per line.
    std::string str() const;

private:
    void clearStatusLocked();

    mutable std::mutex linesMutex; // guards lines and the echo stream
    std::vector<TranscriptLine> entries;
    std::ostream* echo;
    bool terminal;
    bool statusShown = false;
};

} // namespace sim
