#pragma once
// The host's base library: error codes, strings, GUIDs, exceptions and observers.

#include "HostExport.hpp"

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

using GSErrCode = std::int32_t;

// Host error codes (the host's calls and the add-on's host-facing functions return these).
inline constexpr GSErrCode NoError = 0;
inline constexpr GSErrCode APIERR_GENERAL = static_cast<GSErrCode>(0x81060001u);
inline constexpr GSErrCode APIERR_CANCEL = static_cast<GSErrCode>(0x81060003u);
inline constexpr GSErrCode APIERR_MISSINGFUNCTION = static_cast<GSErrCode>(0x81060387u);

// A resource module handle: names the module whose resources are read.
using GSResModule = std::int32_t;
inline constexpr GSResModule InvalidResModule = -1;

VEXAHOST_API void BNCopyMemory(void* to, const void* from, std::size_t size);

namespace GS {

// The host's Unicode string: UTF-16 code units.
class VEXAHOST_API UniString {
public:
    UniString() = default;
    UniString(const char* utf8);
    UniString(std::string_view utf8);
    UniString(const char16_t* text);
    UniString(std::u16string text) : units(std::move(text)) {}

    static UniString FromUtf8(std::string_view utf8) { return UniString(utf8); }

    const char16_t* ToUStr() const { return units.c_str(); }
    const std::u16string& ToU16String() const { return units; }
    std::string ToUtf8() const;

    std::size_t GetLength() const { return units.size(); }
    bool IsEmpty() const { return units.empty(); }
    char16_t operator[](std::size_t i) const { return units[i]; }

    UniString& Append(const UniString& other);
    UniString& operator+=(const UniString& other) { return Append(other); }
    friend UniString operator+(UniString a, const UniString& b) { return a.Append(b); }

    friend bool operator==(const UniString&, const UniString&) = default;
    friend std::strong_ordering operator<=>(const UniString& a, const UniString& b) {
        return a.units <=> b.units;
    }

private:
    std::u16string units;
};

// The host's GUID. Text form: "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX", upper-case hexadecimal.
class VEXAHOST_API Guid {
public:
    Guid() = default;
    explicit Guid(const std::array<std::uint8_t, 16>& bytes) : data(bytes) {}
    // Parses the text form (case-insensitive, braces allowed); a malformed text gives the null GUID.
    explicit Guid(std::string_view text);

    UniString ToUniString() const;
    std::string ConvertToString() const;
    bool IsNull() const;

    const std::array<std::uint8_t, 16>& Bytes() const { return data; }

    friend bool operator==(const Guid&, const Guid&) = default;
    friend std::strong_ordering operator<=>(const Guid& a, const Guid& b) { return a.data <=> b.data; }

private:
    // Field layout of the text form: bytes 0-3, 4-5, 6-7, 8-9, 10-15, each in text order.
    std::array<std::uint8_t, 16> data{};
};

// Exception raised by host libraries.
class VEXAHOST_API GSException : public std::runtime_error {
public:
    GSException(const std::string& description, const std::string& message = {},
                GSErrCode code = APIERR_GENERAL)
        : std::runtime_error(description), msg(message), errCode(code) {}
    ~GSException() override;
    const std::string& GetMessage() const { return msg; }
    GSErrCode GetErrorCode() const { return errCode; }

private:
    std::string msg;
    GSErrCode errCode;
};

// Base of every host observer interface.
class VEXAHOST_API EventObserver {
public:
    virtual ~EventObserver();
};

// A process control that never interrupts (passed to long host queries).
class NonInterruptibleProcessControl {
public:
    bool IsCanceled() const { return false; }
};

} // namespace GS
