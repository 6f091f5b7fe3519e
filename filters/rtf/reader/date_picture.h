// The pictures of DateTime: a date or time format of a field, or the default ones of \chdate
// and \chtime, as the picture characters of the intermediate format.
#pragma once

#include "reader/fields.h"

namespace pvx::rtf {

// DateTime always holds this many picture characters, zeros behind the picture.
inline constexpr int kDatePictureLength = 30;

// The parameters of DateTime for the default date (month/day/year) or time (hour:minute
// am/pm) picture.
void WriteDefaultDatePicture(bool time);
// The parameters of DateTime from a DATE or TIME field's picture switch, read up to the first
// closing brace of the field (consumed); the default picture when it gives none.
void WriteDatePicture(FieldReading& f, bool time);

}  // namespace pvx::rtf
