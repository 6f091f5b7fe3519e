// Styles in use, page and note numbers, paragraph numbers and dates.
#include <algorithm>

#include "pvx/catalogue.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "reader/fonts.h"
#include "reader/function_record.h"
#include "reader/handlers.h"
#include "reader/prelude.h"

namespace pvx::wp6 {
namespace {

constexpr int kPageNumbers = 0x02;
constexpr int kOutlineLevelNumber = 0x06;
constexpr int kFootnotes = 0x07;  // any other note subgroup (0x08) is the endnotes'
constexpr int kDateCode = 0xFA;

int NoteKindOf(int subgroup) {
    return subgroup == kFootnotes ? 2 : 3;
}

// Returns a reference into the reader, so that callers set or step the stored counter itself.
int32_t& NoteCounter(Wp6Reader& r, int subgroup) {
    return subgroup == kFootnotes ? r.footnote_counter : r.endnote_counter;
}

void NoteNumberSet(int32_t number, int subgroup) {
    DecRecord(codes::NoteNumberSet, {number, NoteKindOf(subgroup)});
}

// The picture character of a date code.
int DatePictureOf(int code) {
    // The bounds are tested in rising order, so each line covers only the codes above the bound
    // before it: code 5 fails the first test and gives '1'.
    if (code <= 3) return '6';
    if (code <= 7) return '1';
    if (code <= 11) return '3';
    if (code <= 15) return '2';
    if (code <= 17) return '4';
    if (code <= 21) return '5';
    // Has to come before the next range, which would otherwise take 22 in. The -1 makes
    // HandleDateFormat leave the code out.
    if (code == 22) return -1;
    if (code <= 25) return '8';
    if (code <= 28) return '7';
    if (code <= 31) return '8';
    if (code <= 34) return '9';
    if (code <= 37) return 1;
    if (code <= 41) return '0';
    return -1;
}

}  // namespace

int HandleStyleMark(Wp6Reader& r) {
    std::optional<FunctionRecord> f = ReadWp6FunctionRecord(r);
    if (!f) return 0;
    const int s = f->subgroup();
    // These subgroups close a style's codes and need no style entry, so they are dealt with before
    // the lookup.
    if (s == 0x01 || s == 0x03 || s == 0x05 || s == 0x09) {
        CodeBare(codes::NamedFormatCodesEnd);
        return 0;
    }
    const Wp6StyleEntry* style = FindWp6Style(r, f->PrefixId(0));
    if (style == nullptr) return 0;
    // Subgroup 0x00 writes a begin record ending in 1 and 0x04 one ending in 0; 0x02 writes an end
    // record ending in 1, and the remaining subgroups one ending in 0.
    const bool begin = s == 0x00 || s == 0x04;
    CodeBegin(begin ? codes::NamedFormatBegin : codes::NamedFormatEnd);
    ParamWpCharText(style->name);
    ParamDecWord(style->index);
    ParamDecWord(s == 0x00 || s == 0x02 ? 1 : 0);
    CodeEnd();
    return 0;
}

int HandlePageNumberPosition(Wp6Reader& r) {
    std::optional<FunctionRecord> f = ReadWp6FunctionRecord(r);
    if (!f) return 0;
    const int32_t position = f->Byte(7).value_or(0);
    CodeBegin(codes::PageNumberPosition);
    // The record takes the old position and then the new one, so the reader's field may be updated
    // only after it is written.
    ParamDecWord(r.page_number_position);
    ParamDecWord(position);
    ParamHexByteUs(0);
    ParamDecWord(r.state.font_size);
    CodeEnd();
    r.page_number_position = position;
    return 0;
}

int HandleSetNumber(Wp6Reader& r) {
    std::optional<FunctionRecord> f = ReadWp6FunctionRecord(r);
    if (!f) return 0;
    const int s = f->subgroup();
    const int32_t b = f->Byte(1).value_or(0);
    const int32_t v = f->U16(2).value_or(0);
    if (s == kPageNumbers) {
        // The number goes out as high and low byte: 300 becomes 1 and 44.
        DecRecord(codes::PageNumberStart, {0, 0, v >> 8, v & 0xFF, r.page_number_style});
        // page_breaks serves as the running page number: hard page breaks count it up and
        // HandleNumberStep moves it from here.
        r.page_breaks = v;
    } else if (s == kOutlineLevelNumber) {
        // b indexes the outline array, so a level beyond its end is ignored.
        if (b < kOutlineLevels) {
            r.outline[b].level = v + 1;
            EmitOutlineDefinition(r);
        }
    } else {
        NoteNumberSet(v, s);
        NoteCounter(r, s) = v;
    }
    return 0;
}

int HandleNumberingMethod(Wp6Reader& r) {
    std::optional<FunctionRecord> f = ReadWp6FunctionRecord(r);
    if (!f) return 0;
    const int s = f->subgroup();
    const int32_t m = f->Byte(1).value_or(0);
    if (s == kPageNumbers) {
        static constexpr int kStyles[7] = {0, 2, 3, 4, 5, 1, 0};
        const int32_t old = r.page_number_style;
        // A method of 7 or more keeps the current style; the record is still written, with the old
        // and new style equal.
        if (m < 7) r.page_number_style = kStyles[m];
        DecRecord(codes::PageNumberStyle, {old, r.page_number_style});
        return 0;
    }
    CodeBegin(codes::NoteNumberingStyle);
    ParamHexByteUs(s == kFootnotes ? 0 : 2);
    ParamDecWord(0);
    static constexpr int kMethods[7] = {0, 2, 3, 4, 5, -1, 0};
    // Method 5, marked -1, and methods from 7 up write no number here, but the two separators
    // below follow in every case.
    if (m < 7 && kMethods[m] != -1) ParamDecWord(kMethods[m]);
    OutByte(kUs);
    OutByte(kUs);
    CodeEnd();
    return 0;
}

int HandlePageNumberDisplay(Wp6Reader& r) {
    std::optional<FunctionRecord> f = ReadWp6FunctionRecord(r);
    if (!f) return 0;
    switch (f->subgroup()) {
        case 4:
            CodeBare(codes::PageNumber);
            // Subgroups 4, 14 and 16 switch the output mode to 2, and it stays so until 5, 15 or
            // 17 sets it back to normal.
            r.state.output_mode = 2;
            break;
        case 14:
        case 16:
            r.state.output_mode = 2;
            break;
        case 5:
        case 15:
        case 17:
            r.state.output_mode = kOutputNormal;
            break;
        default:
            break;
    }
    return 0;
}

int HandleNumberStep(Wp6Reader& r) {
    std::optional<FunctionRecord> f = ReadWp6FunctionRecord(r);
    if (!f) return 0;
    const int s = f->subgroup();
    // One handler serves both directions: code 0xDB counts up, and any other code it is called for
    // counts down.
    const int step = r.current_code == 0xDB ? 1 : -1;
    if (s == kPageNumbers) {
        const int32_t before = r.page_breaks;
        r.page_breaks += step;
        const int32_t now = r.page_breaks;
        DecRecord(codes::PageNumberStart,
                  {static_cast<int8_t>(before & 0xFF), static_cast<int8_t>((before >> 8) & 0xFF),
                   (now >> 8) & 0xFF, now & 0xFF, r.page_number_style});
        return 0;
    }
    // The step changes the reader's own counter: a footnote counter of 3 under 0xDB becomes 4, and
    // the record carries 4 and kind 2.
    int32_t& counter = NoteCounter(r, s);
    counter += step;
    NoteNumberSet(counter, s);
    return 0;
}

int HandleParagraphNumber(Wp6Reader& r) {
    std::optional<FunctionRecord> f = ReadWp6FunctionRecord(r);
    if (!f) return 0;
    if (f->subgroup() == 0x33) {
        CodeBare(codes::ParagraphNumberEnd);
        return 0;
    }
    // The level byte counts from 0 and the record from 1, so a byte of 2 is written as 3; a
    // missing byte counts as level 1.
    DecRecord(codes::ParagraphNumberBegin, {f->ByteAt(9).value_or(0) + 1});
    return 0;
}

int HandleDateText(Wp6Reader& r) {
    std::optional<FunctionRecord> f = ReadWp6FunctionRecord(r);
    if (!f) return 0;
    // Subgroup 0x20 opens the date text and sets mode 2; any other subgroup ends it and writes the
    // date record from the picture HandleDateFormat stored last.
    if (f->subgroup() == 0x20) {
        r.state.output_mode = 2;
        return 0;
    }
    r.state.output_mode = kOutputNormal;
    CodeBegin(codes::DateTime);
    for (uint8_t b : r.date_picture)
        ParamHexByteUs(b);
    CodeEnd();
    return 0;
}

int HandleDateFormat(Wp6Reader& r) {
    std::optional<FunctionRecord> f = ReadWp6FunctionRecord(r);
    if (!f) return 0;
    uint8_t picture[kDatePictureBytes] = {};
    int n = 0;
    // Reads 16-bit words until one is missing or zero, or the picture is full. A word such as
    // 0xFA05 is a date code and gives '1', while 0x002F is kept as the plain character '/'.
    for (int pos = 2; n < kDatePictureBytes; pos += 2) {
        std::optional<int32_t> c = f->U16(pos);
        if (!c || *c == 0) break;
        if ((*c >> 8) == kDateCode) {
            const int p = DatePictureOf(*c & 0xFF);
            // A code without a picture character takes no place in the picture; only the read
            // position moves on.
            if (p != -1) picture[n++] = static_cast<uint8_t>(p);
        } else {
            picture[n++] = static_cast<uint8_t>(*c & 0xFF);
        }
    }
    // The whole array is copied, zeros included, so that nothing of a longer earlier picture
    // remains behind a shorter one.
    std::copy(std::begin(picture), std::end(picture), r.date_picture);
    return 0;
}

}  // namespace pvx::wp6
