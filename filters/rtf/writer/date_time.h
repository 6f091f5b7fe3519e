// Date and time fields, and the expansion of date and time pictures into text.
//
// A picture is a string of field digits and literal characters: "1" day, "2" month number,
// "3" month name, "4" four-digit year, "5" two-digit year, "6" weekday name, "7" hour 0-23,
// "8" hour 1-12, "9" minute, "0" morning or afternoon; "%" before a field pads it with "0",
// "$" with a blank, and either before a name takes its first three letters.
#pragma once

#include <cstdint>

namespace pvx {

inline constexpr int kDatePictureMax = 30;
inline constexpr int kDateTextSize = 100;

// The picture expanded with a time stamp of TimeStampBytes (weekday, year - 1980, month,
// day, hour, minute, ...) into buffer, NUL-terminated; at most size - 1 bytes and never more
// than about 90 characters. Returns the length.
int ExpandDatePicture(const char* picture, char* buffer, int size, const uint8_t* stamp);
// The same with the local time now.
int ExpandDatePictureNow(const char* picture, char* buffer, int size);
// The decimal digits of value (0-99999; no leading zeros, at least one) into buffer, not
// terminated. Returns their count.
int PutDecimalDigits(char* buffer, int value);

}  // namespace pvx
