#pragma once
// Small text helpers of the simulated host: quoting for the transcript, label matching, error names.

#include "GSRoot.hpp"
#include "HostAPI.hpp"

#include <string>
#include <string_view>

namespace sim {

// The text in double quotes, with quotes, backslashes and line breaks escaped, as the transcript shows it.
std::string quote(std::string_view text);
std::string quote(const GS::UniString& text);

// The text without leading and trailing blanks (spaces and tabs).
std::string_view trim(std::string_view text);

// Equal after trimming both, ignoring ASCII case.
bool sameLabel(std::string_view a, std::string_view b);

// A host error code as the transcript shows it: "0", or the hexadecimal code with its name when known.
std::string errorText(GSErrCode code);

// "3D window", "floor plan", ... ("window kind N" for others).
std::string windowName(API_WindowTypeID kind);

// "(x, y, z)" with up to six significant digits.
std::string pointText(double x, double y, double z);
std::string numberText(double value);

// The calling thread as the transcript names it: "thread 3 (tid 12345)", a small number per thread in
// order of first appearance and the system's thread id (the one debuggers and `top -H` show).
std::string callingThreadText();

} // namespace sim
