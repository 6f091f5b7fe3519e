// The core's formatter (CoreFormatText and the log).
#pragma once

#include <cstdarg>
#include <string>

namespace vlcore {

// Formats without a length limit (callers cut).
std::string FormatArgs(const char* format, va_list args);
std::string Format(const char* format, ...);
// The format a string id stands for: a format address with 0x8888 in its high 16 bits.
const char* ResolveFormat(const char* format);

}  // namespace vlcore
