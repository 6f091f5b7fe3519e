// Text parameters of records, with the character records nested in them.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "pvx/records.h"
#include "writer/text_char.h"

namespace pvx {

// Reads a text parameter of the current record up to its US (consumed), its RS (given back)
// or the end of the input, and hands each of its characters to `take` in the output
// character set: a plain byte as it is, the character of a nested character record with the
// Unicode number of one the set lacks (a blank as "_"); other nested records are skipped.
void ReadRecordChars(const std::function<void(TextChar)>& take);
// The first `most` of those characters; the rest of the parameter is read and dropped.
std::vector<TextChar> ReadRecordChars(size_t most);

// Takes the code page 437 form behind a CodePageCharacter: an ExtendedCharacter or
// ControlCharacter record, or one plain character (a frame or control byte is no fallback and
// is given back). The character it stands for in the output set; byte 0 when there is none.
TextChar TakeCharFallback();

// The characters of ReadRecordChars into buffer, NUL-terminated, without their Unicode
// numbers. One of 128 or more is stored as the byte when keep_high is 1, else as "\'" and two
// lower-case hex digits. Only fewer than char_limit - 1 characters and byte_limit - 1 bytes
// are stored (an escape is one character of four bytes); the rest is read and dropped.
// Returns the characters stored.
int ReadRecordText(char* buffer, int char_limit, int byte_limit, int keep_high);

// Passes over one parameter: to its US, nested records counted; an RS that ends the record
// is given back. 0, or -1 when the record (or the input) had ended before it.
int SkipRecordParam();

// Reads a record's numeric parameters in turn. A missing one means that the record (or the
// input) has ended, so from then on every parameter reads as missing without another read:
// a count taken from the stream cannot make a loop read on past the end of the input.
class ParamReader {
  public:
    int Dec() { return Next(ParamDecRead); }
    int Hex() { return Next(ParamHexRead); }
    bool Ended() const { return ended_; }

  private:
    int Next(int (*read)()) {
        if (ended_) return -1;
        const int value = read();
        if (value == -1) ended_ = true;
        return value;
    }
    bool ended_ = false;
};

}  // namespace pvx
