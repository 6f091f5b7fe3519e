// Fields: the instruction names what the field computes (page numbers, dates, included files
// and pictures, references, symbols, generated tables); a known instruction becomes the
// record that lets the target recompute it, any other keeps the field's result as text.
// Also bookmarks and the page-number, date and time characters.
#pragma once

#include <cstdint>

#include "reader/reader_state.h"

namespace pvx::rtf {

// Fields nest this deep at most, one in the result of another; a field deeper still is
// passed over whole.
inline constexpr int kMaxFieldNesting = 8;

int ReadField(RtfReader& r, int id, int code);            // \field
int ReadBookmark(RtfReader& r, int id, int code);         // \bkmkstart, \bkmkend
int SetPublicBookmark(RtfReader& r, int id, int code);    // \bkmkpub
int PageNumberCharacter(RtfReader& r, int id, int code);  // \chpgn
int DateTimeCharacter(RtfReader& r, int id, int code);    // \chdate, \chtime

// The reading of one field: where it ends, and how its braces stand.
struct FieldReading {
    RtfReader& r;
    int32_t closing_depth;  // the group depth at which the field has ended
    int depth = 1;          // braces open inside the field, its own included
    bool show_result = true;
    bool result_mode = false;
    bool generated = false;  // a GeneratedTextBegin waits for its end
    bool suspended = false;  // a frame request waits for the field's end
    bool ended = false;
    int32_t instruction_level = 0;  // the group depth of the instruction's own group

    bool Ended() const { return ended || depth <= 0 || r.doc.group_depth <= closing_depth; }
    // A brace of the field outside its result: the group depth and state move with it.
    void Open();
    void Close();
};

// The instruction behind \fldinst.
void ReadFieldInstruction(FieldReading& f);
// Reads to the first closing brace of the field (consumed), braces in between counted.
void SkipToGroupClose(FieldReading& f);
// After a backslash outside the result: a control symbol is consumed, a control word read
// and its number dropped. The keyword id, or -1 (a symbol, an unknown word, the end).
int ReadFieldControl(RtfReader& r);

}  // namespace pvx::rtf
