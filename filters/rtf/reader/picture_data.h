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

// Picture and object data of more bytes than this is left out: its record, two hexadecimal
// digits a byte, would not fit the 2 GiB that a byte queue of the intermediate format holds,
// and the "to" filters read records through such queues.
int64_t PictureByteLimit();
// A smaller limit, for tests; 0 brings the real one back.
void SetPictureByteLimit(int64_t bytes);

// The data of the picture or object being read, ending early once PictureByteLimit bytes have
// come and more follow; then too_large is set, and the rest is left to SkipUndeliveredBinary
// and the skip of the group.
ByteSource LimitedPictureSource(RtfReader& r, bool& too_large);

// Reads the data into a byte queue, so that its size is known before any of it is written.
// The queue (the caller frees it), or -1 when the data passes the limit (the run then warns
// that it was left out) or no queue can be had (too_large false: read the data as it comes).
int SpoolPictureData(RtfReader& r, bool& too_large);
// Passing the limit: the run's warning.
void NotePictureTooLarge();

// The data continues as n raw bytes.
void StartBinaryRun(RtfReader& r, int32_t n);
// Passes over the raw bytes the data's reader has not taken, and ends the run.
void SkipUndeliveredBinary(RtfReader& r);

}  // namespace pvx::rtf
