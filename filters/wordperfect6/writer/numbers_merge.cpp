// Note numbers, number settings, numbering methods, page and line numbers, and the merge
// commands.
#include <string>

#include "pvx/catalogue.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "writer/dispatch.h"
#include "writer/handlers.h"
#include "writer/output.h"
#include "writer/writer_run.h"

namespace pvx::wp6::writer {

namespace {

namespace c = codes;

// A code with a text argument takes two functions: subgroup opens it and subgroup + 1, written
// after the argument, closes it, so 48 pairs with 49. A code without text takes only the one.
struct MergeRow {
    int code;
    int subgroup;  // 0: the record is skipped
    bool text;
};
constexpr MergeRow kMerge[] = {
    {c::MergeCommand5, 5, false},        {c::MergeCommand10, 10, false},
    {c::MergeCommand13, 13, false},      {c::MergeCommand16, 16, false},
    {c::MergeCommand19, 19, false},      {c::MergeCommand25, 25, false},
    {c::MergeCommand28, 28, false},      {c::MergeCommandText48, 48, true},
    {c::MergeCommandText60, 60, true},   {c::MergeCommandText62, 62, true},
    {c::MergeCommandText100, 100, true}, {c::MergeCommandText122, 122, true},
    {c::MergeCommandText124, 124, true}, {c::MergeCommandText142, 142, true},
};

void Zero2(int group, int subgroup, int flags) {
    Bytes b;
    b.U16(0);
    WriteFunction(group, subgroup, flags, b);
}

// Only the low byte of each part counts, and bit 15 gives the sign: 0xFF and 0xFE make -2. Two
// missing parts, -1 each, make -1.
int16_t Signed16(int high, int low) {
    return static_cast<int16_t>(((high & 0xFF) << 8) | (low & 0xFF));
}

}  // namespace

void HandleNoteNumberText(int /*code*/) {
    ReadHex();
    ReadHex();
    const int high = ReadHex();
    const int low = ReadHex();
    const int kind = ReadHex();
    SkipToCodeEnd();
    const std::string digits = std::to_string(Signed16(high, low));
    const int n = static_cast<int>(digits.size());
    Bytes b;
    // The length covers the two single bytes, the digits and the terminator: for "12" it is 2 * 2
    // + 4 = 8.
    b.U16(2 * n + 4).U8(1).U8(0).Chars(digits).U16(0);
    WriteFunction(0xD7, kind == 2 ? 7 : 8, 0, b);
}

// The three records hold the number in different places, and the unused parameters are read only
// to get past them. The last kind carries it as two bytes, each in decimal, joined by Signed16.
void HandleNumberSet(int code) {
    int subgroup = 7;
    int32_t number = 0;
    int first = 0;
    if (code == c::NoteNumberSet) {
        number = ReadDec();
        const int kind = ReadDec();
        subgroup = kind == 2 ? 7 : 8;
    } else if (code == c::FootnoteNumberSet) {
        ReadDec();
        number = ReadDec();
    } else {
        ReadDec();
        ReadDec();
        const int high = ReadDec();
        const int low = ReadDec();
        number = Signed16(high, low);
        subgroup = 2;
        first = 1;
    }
    SkipToCodeEnd();
    Bytes b;
    b.U16(4).U8(first).U8(0).U16(number);
    WriteFunction(0xD8, subgroup, 0, b);
}

void HandleNumberingMethod(int code) {
    int subgroup = 2;
    int style = 0;
    if (code == c::PageNumberStyle) {
        ReadDec();
        style = ReadDec();
    } else {
        const int kind = ReadHex();
        ReadDec();
        style = ReadDec();
        subgroup = kind == 0 ? 7 : 8;
    }
    SkipToCodeEnd();
    // Styles 0 and 1 both give method 0, and from there each style is one above its method, so 3
    // gives 2.
    const int method = style > 0 ? style - 1 : style;
    Bytes b;
    b.U16(2).U8(0).U8(method);
    WriteFunction(0xD9, subgroup, 0, b);
}

void HandlePageNumber(int /*code*/) {
    SkipToCodeEnd();
    Bytes b;
    b.U16(1).U8(0);
    WriteFunction(0xDA, 4, 3, b);
    Zero2(0xDA, 5, 3);
}

void HandleLineNumbering(int /*code*/) {
    ReadHex();
    ReadHex();
    const int flags = ReadHex();
    const int distance = ReadHex();
    const int start = ReadDec();
    SkipToCodeEnd();
    int option = 0;
    if ((flags & 0x80) != 0) option |= 1;
    // This bit is tested the other way round: option 4 is set when 0x40 is clear. Flags 0xA0 thus
    // give 1 + 4 + 2 = 7, and flags 0x40 give 0.
    if ((flags & 0x40) == 0) option |= 4;
    if ((flags & 0x20) != 0) option |= 2;
    Bytes b;
    b.U16(25).U16(0).U8(0).U16(0).U16(600).U8(option);
    // Distance counts tenths of an inch, 144 twips each: 5 becomes 720 twips and then 600 units.
    b.U16(static_cast<int>(TwipsToWpu(Scaled(distance, 144)) & 0xFFFF)).U16(start).U8(flags & 0x1F);
    b.U16(0).U16(88).U16(0).U16(0).U8(0).U8(0).U8(100).U8(0);
    WriteFunction(0xD3, 18, 0, b);
    Bytes set;
    set.U16(4).U8(1).U8(0).U16(start);
    WriteFunction(0xD8, 9, 0, set);
}

void HandleMergeCode(int code) {
    const MergeRow* row = nullptr;
    for (const MergeRow& r : kMerge)
        if (r.code == code) row = &r;
    if (row == nullptr) {
        CodeSkip();
        return;
    }
    if (!row->text) {
        SkipToCodeEnd();
        Zero2(0xDE, row->subgroup, 0);
        return;
    }
    Zero2(0xDE, row->subgroup, 1);
    // The argument is document text: it is written as the main text is.
    bool record_ended = false;
    bool parameter_ended = false;
    const Run& w = W();
    while (!w.stopped) {
        const int b = InByte();
        if (b == -1) break;
        if (b == kRs) {
            record_ended = true;
            break;
        }
        if (b == kUs) {
            parameter_ended = true;
            break;
        }
        if (b == kEsc) {
            Wp6DispatchCode();
            continue;
        }
        PutTextByte(b);
    }
    // Written however the loop ended, even at the end of the input, so that the opening function
    // has its partner.
    Zero2(0xDE, row->subgroup + 1, 1);
    // A US ends only the argument, and the rest of its record must still be skipped; after an RS
    // the record is already used up, and skipping would eat into the text that follows.
    if (parameter_ended && !record_ended) CodeSkip();
}

}  // namespace pvx::wp6::writer
