#include "reader/later_handlers.h"

#include <algorithm>

#include "pvx/catalogue.h"
#include "pvx/stream.h"
#include "reader/attribute_flush.h"
#include "reader/group_state.h"
#include "reader/later_hooks.h"
#include "reader/line_layout.h"
#include "reader/paragraph.h"
#include "reader/pending.h"
#include "reader/skip_group.h"
#include "reader/tokenizer.h"
#include "shared/rtf_keywords.h"

namespace pvx::rtf {
namespace {

// The pictures DateTime carries for \chdate (month/day/year) and \chtime (hour:minute am/pm),
// padded with zeros to the record's 30 characters.
constexpr char kDatePicture[] = "2/1/5";
constexpr char kTimePicture[] = "8:9 0";
constexpr int kPictureLength = 30;

// After the opening brace of a group inside a field: true, with the result keyword given
// back for the main loop, when the group is the field's result; false, with the input at
// some point inside the group, otherwise.
bool ResultGroupFollows(ControlWordArea& word) {
    int first = NextRtfByte();
    if (first != '\\') {
        if (first != -1) UnreadByte(first);
        return false;
    }
    int second = NextRtfByte();
    if (second == '*') {
        int third = NextRtfByte();
        if (third != '\\') {
            if (third != -1) UnreadByte(third);
            return false;
        }
    } else if (second != -1) {
        UnreadByte(second);
    }
    ReadWordLetters(word, NextRtfByte);
    if (LookUpWord(word) != kw::kFldrslt) return false;
    UnreadWordLetters(word);
    UnreadByte('\\');
    return true;
}

}  // namespace

int SkipDestinationGroup(RtfReader& r, int id, int) {
    SkipDestination(r, id);
    return 0;
}

int IgnoreKeyword(RtfReader&, int, int) {
    DropKeywordParameter();
    return 0;
}

int TableKeyword(RtfReader& r, int id, int code) {
    if (id == kw::kCell) return EndParagraph(r, kw::kPar, codes::HardReturn);
    return IgnoreKeyword(r, id, code);
}

int KeepParagraph(RtfReader&, int, int code) {
    SkipRtfDelimiter();
    CodeBare(code);
    return 0;
}

int SetShading(RtfReader& r, int, int) {
    int n = ReadRtfNumberLoose();
    r.para.shading = std::clamp(n, 0, 10000) / 100;
    return 0;
}

int SkipNumberingText(RtfReader& r, int id, int) {
    r.input_level = std::max(r.input_level, 2);
    SkipDestination(r, id);
    return 0;
}

int PageBreak(RtfReader& r, int, int) {
    RtfDocumentState& d = r.doc;
    SkipRtfDelimiter();
    if (r.later.in_frame) CloseFrame(r);
    if (r.later.header_mode) return 0;
    ++d.page_number;
    d.line_count = 0;
    if (d.columns_active) {
        CodeBare(codes::ColumnBreak);
    } else {
        EndHiddenAtBreak(r);
        CodeBare(codes::HardPageBreak);
    }
    ResetLineWidth(r);
    FlushDeferredOutput(r);
    return 0;
}

int PageNumberCharacter(RtfReader& r, int, int) {
    SkipRtfDelimiter();
    FlushIfPending(r);
    CodeBare(codes::PageNumber);
    return 0;
}

int DateTimeCharacter(RtfReader&, int id, int) {
    SkipRtfDelimiter();
    const char* picture = id == kw::kChtime ? kTimePicture : kDatePicture;
    CodeBegin(codes::DateTime);
    int i = 0;
    for (; picture[i] != '\0'; ++i)
        ParamHexByteUs(static_cast<unsigned char>(picture[i]));
    for (; i < kPictureLength; ++i)
        ParamHexByteUs(0);
    CodeEnd();
    return 0;
}

int ReadField(RtfReader& r, int, int) {
    ControlWordArea word;
    for (;;) {
        int c = NextRtfByte();
        if (c == -1) return 0;
        if (c == '}') {
            UnreadByte(c);  // the field group ends; the main loop closes it
            return 0;
        }
        if (c == '\\') {
            // A word of the field group itself (\flddirty, \fldlock): dropped with its number.
            ReadWordLetters(word, NextRtfByte);
            int next = DropParameterDigits();
            if (next == '{' || next == '}' || next == '\\') UnreadByte(next);
            continue;
        }
        if (c != '{') continue;
        // An inner group: the result opens here and is read as document text; any other
        // (the instruction above all) is skipped whole.
        if (ResultGroupFollows(word)) {
            ++r.doc.group_depth;
            PushGroupState(r);
            return 0;
        }
        SkipGroupContent();
        NextRtfByte();
    }
}

int SkipBinary(RtfReader&, int, int) {
    SkipRawBytes(ReadRtfNumberLoose());
    return 0;
}

}  // namespace pvx::rtf
