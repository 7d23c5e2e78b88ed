// The narrow text on POSIX: the current locale's character set (UTF-8 through the hand-written
// coding of platform_unicode, any other through iconv).

#include "util/platform_posix_text.hpp"
#include "util/platform.hpp"
#include "util/platform_unicode.hpp"

#include <bit>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <langinfo.h>
#include <vector>

namespace platform {
namespace posix {
namespace {

// iconv's name for char32_t in this machine's byte order, without a byte-order mark.
constexpr const char* nativeUtf32 = std::endian::native == std::endian::little ? "UTF-32LE" : "UTF-32BE";

class IconvHandle {
public:
    IconvHandle(const char* to, const char* from) : handle(iconv_open(to, from)) {}
    ~IconvHandle() {
        if (valid()) {
            iconv_close(handle);
        }
    }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;

    bool valid() const { return handle != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return handle; }

private:
    iconv_t handle;
};

// Runs one iconv step into `out`, growing it as needed. Returns 0 or the errno that stopped it.
int convertInto(iconv_t cd, char** in, std::size_t* inLeft, std::vector<char>& out, std::size_t& used) {
    for (;;) {
        if (out.size() - used < 16) {
            out.resize(out.size() * 2 + 64);
        }
        char* outPtr = out.data() + used;
        std::size_t outLeft = out.size() - used;
        const std::size_t result = iconv(cd, in, inLeft, &outPtr, &outLeft);
        used = static_cast<std::size_t>(outPtr - out.data());
        if (result != static_cast<std::size_t>(-1)) {
            return 0;
        }
        if (errno != E2BIG) {
            return errno;
        }
    }
}

} // namespace

std::string currentCodeset() {
    const char* codeset = nl_langinfo(CODESET);
    return codeset != nullptr ? codeset : "";
}

bool isUtf8Codeset(std::string_view codeset) {
    std::string key;
    for (const char c : codeset) {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            key.push_back(c);
        } else if (c >= 'A' && c <= 'Z') {
            key.push_back(static_cast<char>(c - 'A' + 'a'));
        }
    }
    return key.empty() || key == "utf8" || key == "ansix341968" || key == "ascii" || key == "usascii";
}

std::string utf16ToCodeset(std::u16string_view text, const std::string& codeset) {
    const IconvHandle cd(codeset.c_str(), nativeUtf32);
    if (!cd.valid()) {
        return utf16ToUtf8(text);
    }
    std::vector<char32_t> codePoints;
    codePoints.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const unicode::Decoded decoded = unicode::decodeUtf16(text, pos);
        codePoints.push_back(decoded.valid ? decoded.codePoint : U'?');
        pos += decoded.length;
    }
    std::vector<char> out(text.size() + 16);
    std::size_t used = 0;
    char* in = reinterpret_cast<char*>(codePoints.data());
    std::size_t inLeft = codePoints.size() * sizeof(char32_t);
    while (inLeft > 0) {
        if (convertInto(cd.get(), &in, &inLeft, out, used) == 0) {
            break;
        }
        // Not representable (or refused): a question mark in its place, through the converter so a
        // stateful character set stays in step.
        char32_t question = U'?';
        char* questionIn = reinterpret_cast<char*>(&question);
        std::size_t questionLeft = sizeof question;
        convertInto(cd.get(), &questionIn, &questionLeft, out, used);
        in += sizeof(char32_t);
        inLeft -= sizeof(char32_t);
    }
    convertInto(cd.get(), nullptr, nullptr, out, used); // return a stateful set to its initial state
    return std::string(out.data(), used);
}

std::u16string codesetToUtf16(std::string_view text, const std::string& codeset) {
    const IconvHandle cd(nativeUtf32, codeset.c_str());
    if (!cd.valid()) {
        return utf8ToUtf16(text);
    }
    std::string input(text); // iconv takes a mutable pointer
    std::vector<char> out(text.size() * sizeof(char32_t) + 16);
    std::size_t used = 0;
    std::u16string result;
    auto flushCodePoints = [&] {
        for (std::size_t i = 0; i + sizeof(char32_t) <= used; i += sizeof(char32_t)) {
            char32_t c = 0;
            std::memcpy(&c, out.data() + i, sizeof c);
            unicode::appendUtf16(result, c);
        }
        used = 0;
    };
    char* in = input.data();
    std::size_t inLeft = input.size();
    while (inLeft > 0) {
        const int error = convertInto(cd.get(), &in, &inLeft, out, used);
        if (error == 0) {
            break;
        }
        flushCodePoints();
        result.push_back(static_cast<char16_t>(unicode::replacementCharacter));
        if (error == EINVAL) {
            break; // an incomplete sequence at the end
        }
        ++in;
        --inLeft;
    }
    flushCodePoints();
    return result;
}

} // namespace posix

std::string utf16ToNarrow(std::u16string_view text) {
    const std::string codeset = posix::currentCodeset();
    return posix::isUtf8Codeset(codeset) ? utf16ToUtf8(text) : posix::utf16ToCodeset(text, codeset);
}

std::u16string narrowToUtf16(std::string_view text) {
    const std::string codeset = posix::currentCodeset();
    return posix::isUtf8Codeset(codeset) ? utf8ToUtf16(text) : posix::codesetToUtf16(text, codeset);
}

} // namespace platform
