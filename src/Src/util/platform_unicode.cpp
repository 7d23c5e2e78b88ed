// UTF-8 / UTF-16 coding by hand, the same on every system: the Windows converters differ between
// versions (and wine) in how many U+FFFD an ill-formed sequence becomes.

#include "util/platform_unicode.hpp"
#include "util/platform.hpp"

namespace platform::unicode {
namespace {

constexpr bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The allowed range of the second byte depends on the lead byte: it excludes overlong forms,
// encoded surrogates (ED A0..BF) and values past U+10FFFF (F4 90..).
struct LeadInfo {
    std::size_t length = 0; // 0: not a lead byte
    unsigned char secondMin = 0x80;
    unsigned char secondMax = 0xBF;
    char32_t initial = 0;
};

// C0 and C1 could only start overlong forms, and F5 upwards would exceed U+10FFFF, so they get
// length 0, as continuation bytes do. The masks keep the payload bits of the lead byte.
LeadInfo leadInfo(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) {
        return {2, 0x80, 0xBF, static_cast<char32_t>(lead & 0x1F)};
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        const unsigned char min = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned char max = lead == 0xED ? 0x9F : 0xBF;
        return {3, min, max, static_cast<char32_t>(lead & 0x0F)};
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        const unsigned char min = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned char max = lead == 0xF4 ? 0x8F : 0xBF;
        return {4, min, max, static_cast<char32_t>(lead & 0x07)};
    }
    return {};
}

} // namespace

// pos must lie inside the text. Callers advance by the returned length, also after a failure. E2
// 82 AC starts with 2, becomes 0x82 after the second byte and 0x20AC after the third.
Decoded decodeUtf8(std::string_view text, std::size_t pos) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80) {
        return {lead, 1, true};
    }
    const LeadInfo info = leadInfo(lead);
    if (info.length == 0) {
        return {};
    }
    char32_t value = info.initial;
    std::size_t used = 1;
    while (used < info.length) {
        if (pos + used >= text.size()) {
            // A sequence cut off by the end of the text is consumed as one unit: a final E2 82
            // gives one replacement of length 2.
            return {replacementCharacter, used, false};
        }
        const auto byte = static_cast<unsigned char>(text[pos + used]);
        // Only the second byte has a range that depends on the lead byte. ED A0 fails here with
        // length 1, although A0 is a continuation byte.
        const bool inRange =
            used == 1 ? (byte >= info.secondMin && byte <= info.secondMax) : isContinuation(byte);
        if (!inRange) {
            // The maximal subpart ends before the offending byte, which starts the next decode.
            return {replacementCharacter, used, false};
        }
        value = (value << 6) | (byte & 0x3F);
        ++used;
    }
    return {value, used, true};
}

Decoded decodeUtf16(std::u16string_view text, std::size_t pos) {
    const char16_t unit = text[pos];
    if (!isSurrogate(unit)) {
        return {unit, 1, true};
    }
    // The unit is known to be a surrogate, so one comparison is enough to tell a high one from a
    // low one.
    if (unit <= 0xDBFF && pos + 1 < text.size()) {
        const char16_t low = text[pos + 1];
        if (low >= 0xDC00 && low <= 0xDFFF) {
            // Each half carries ten bits: D83D DE00 gives 0x3D and 0x200, together 0xF600, and
            // adding 0x10000 makes U+1F600.
            const char32_t value = 0x10000 + ((static_cast<char32_t>(unit - 0xD800) << 10) | (low - 0xDC00));
            return {value, 2, true};
        }
    }
    return {};
}

void appendUtf8(std::string& out, char32_t c) {
    // Surrogates and values past U+10FFFF have no valid UTF-8 form, so the output stays
    // well-formed whatever is passed in.
    if (isSurrogate(c) || c > 0x10FFFF) {
        c = replacementCharacter;
    }
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        // Six bits go into each following byte and the rest into the lead: U+20AC splits into 2, 2
        // and 0x2C, giving E2 82 AC.
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

void appendUtf16(std::u16string& out, char32_t c) {
    if (isSurrogate(c) || c > 0x10FFFF) {
        c = replacementCharacter;
    }
    if (c < 0x10000) {
        out.push_back(static_cast<char16_t>(c));
        return;
    }
    // The offset has at most 20 bits, ten for each surrogate. U+1F600 leaves 0xF600, which becomes
    // D83D DE00.
    const char32_t offset = c - 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (offset >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (offset & 0x3FF)));
}

} // namespace platform::unicode

namespace platform {

std::string utf16ToUtf8(std::u16string_view text) {
    std::string out;
    // A lower bound, since one UTF-16 unit needs at least one byte; longer forms make the string
    // grow.
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const unicode::Decoded decoded = unicode::decodeUtf16(text, pos);
        unicode::appendUtf8(out, decoded.codePoint);
        pos += decoded.length;
    }
    return out;
}

std::u16string utf8ToUtf16(std::string_view text) {
    std::u16string out;
    // An upper bound: a sequence yields no more units than it has bytes, four bytes giving two at
    // most.
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const unicode::Decoded decoded = unicode::decodeUtf8(text, pos);
        unicode::appendUtf16(out, decoded.codePoint);
        pos += decoded.length;
    }
    return out;
}

} // namespace platform
