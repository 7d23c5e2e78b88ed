/*
 * Turns values into short text for messages and compares labels typed by people. The functions
 * build on each other: the UniString quote goes through UTF-8 to the plain one, pointText writes
 * its coordinates with numberText, and sameLabel trims before it compares. The only state kept
 * between calls is the thread numbering in callingThreadText.
 */
#include "sim/TextUtil.hpp"
#include "sim/os/Process.hpp"

#include <atomic>
#include <cctype>
#include <cstdio>
#include <string>

namespace sim {

std::string quote(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        // Everything else passes byte by byte, so UTF-8 sequences stay whole.
        default:
            out += c;
        }
    }
    out += '"';
    return out;
}

std::string quote(const GS::UniString& text) {
    return quote(text.ToUtf8());
}

// Answers a view into the caller's text, which must outlive it. Text of blanks only gives an empty
// view; line ends are not trimmed.
std::string_view trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool sameLabel(std::string_view a, std::string_view b) {
    a = trim(a);
    b = trim(b);
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The cast is needed because tolower is undefined for negative values, which bytes above
        // 127 have where char is signed. Letters of several bytes are not case-folded as letters.
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

std::string errorText(GSErrCode code) {
    if (code == NoError) {
        return "0";
    }
    char hex[16];
    // The cast prints a negative code as its 32-bit pattern: -1 gives 0xFFFFFFFF. That is ten
    // characters and the terminator, within the buffer.
    std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(code));
    std::string text = hex;
    switch (code) {
    case APIERR_GENERAL:
        return text + " (general error)";
    case APIERR_CANCEL:
        return text + " (cancelled)";
    case APIERR_MISSINGFUNCTION:
        return text + " (missing function)";
    default:
        return text;
    }
}

std::string windowName(API_WindowTypeID kind) {
    switch (kind) {
    case APIWind_FloorPlanID:
        return "floor plan";
    case APIWind_SectionID:
        return "section";
    case APIWind_DetailID:
        return "detail";
    case APIWind_3DModelID:
        return "3D window";
    case APIWind_LayoutID:
        return "layout";
    default:
        return "window kind " + std::to_string(kind);
    }
}

std::string numberText(double value) {
    char buffer[32];
    // Negative zero equals 0.0, so it is replaced and never printed as "-0". Six significant
    // digits are kept: 1234567 becomes 1.23457e+06.
    std::snprintf(buffer, sizeof buffer, "%.6g", value == 0.0 ? 0.0 : value);
    return buffer;
}

std::string pointText(double x, double y, double z) {
    return "(" + numberText(x) + ", " + numberText(y) + ", " + numberText(z) + ")";
}

std::string callingThreadText() {
    // The counter is shared by all threads, and each thread draws its number once, on its first
    // call here. Numbers therefore follow the order of first calls, not of thread creation.
    static std::atomic<int> nextNumber{1};
    thread_local const int number = nextNumber.fetch_add(1);
    return "thread " + std::to_string(number) + " (tid " + std::to_string(os::currentThreadId()) + ")";
}

} // namespace sim
