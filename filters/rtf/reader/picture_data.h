// The bytes of a picture's or an object's data: pairs of hexadecimal digits, or raw bytes
// after \bin.
#pragma once

#include <cstdint>

#include "pvx/byte_callbacks.h"
#include "reader/reader_state.h"

namespace pvx::rtf {

// The next data byte, or -1 at the end of the data: after the raw bytes of a \bin run, or,
// in hexadecimal data, at the brace that closes the group (given back) or the end of the
// input. Blanks, line ends and a lone last digit are no data; nor are groups and control
// words inside the data, except that \binN makes the next N raw bytes the rest of the data.
int ReadPictureByte(RtfReader& r);
// ReadPictureByte as the source the picture and object routines read.
ByteSource PictureByteSource(RtfReader& r);

// The data continues as n raw bytes.
void StartBinaryRun(RtfReader& r, int32_t n);
// Passes over the raw bytes the data's reader has not taken, and ends the run.
void SkipUndeliveredBinary(RtfReader& r);

}  // namespace pvx::rtf
