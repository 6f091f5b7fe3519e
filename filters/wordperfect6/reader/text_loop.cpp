/*
 * Reads the text a byte at a time until the input ends, writing characters and passing every other
 * code to its handler or skipping it. Alignment, spacing and indents are held back until a line's
 * first printable character, so that codes in front of it can still change them. A subdocument
 * runs through the same loop with a table state of its own. At the end of the input, open
 * constructs are closed before the columns around them.
 */
#include "reader/text_loop.h"

#include "pvx/catalogue.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "reader/emitters.h"
#include "reader/function_record.h"
#include "reader/function_table.h"
#include "reader/handlers.h"
#include "reader/open_constructs.h"
#include "shared/wp6_charsets.h"
#include "shared/wp6_file.h"

namespace pvx::wp6 {
namespace {

// A margin release at the paragraph's start: back stop by stop from the left edge to the
// release's target.
void WriteMarginReleases(Wp6Reader& r, int32_t t) {
    // Here t is negative. With an edge of 1440, t of -720 and stops at 1080 and 720, the records
    // are 3 columns and 360 twips, then 2 columns and 360 twips. If no stop is found, one record
    // goes straight to the target.
    const DocumentState& s = r.state;
    int32_t start = s.left_indent + s.left_margin;
    const int32_t target = start + t;
    while (target < start) {
        int32_t d = FindTabStop(r, start, 1, 1, 2);
        if (d == -1) d = target;
        // Stops measured from the margin while the tabs are absolute can lie right of where
        // the release stands: each step must go left, or the release has ended.
        if (d >= start) break;
        r.column_tenths = d / 144;
        if (start / 144 < r.column_tenths) break;
        DecRecord(codes::MarginRelease, {start / 144 - d / 144, start - d});
        if (d <= target) break;
        start = d;
    }
    // The position is the target itself, even where the last stop lies beyond it or the loop ended
    // early.
    r.left_position = target;
}

}  // namespace

// Left is written only on request; the two full kinds share a record and differ in its parameter.
// Other values write nothing.
void WriteJustification(int justification, bool with_left) {
    switch (justification) {
        case kJustifyLeft:
            if (with_left) CodeBare(codes::JustifyLeft);
            break;
        case kJustifyFull:
            DecRecord(codes::JustifyFull, {0});
            break;
        case kJustifyCentre:
            CodeBare(codes::JustifyCenter);
            break;
        case kJustifyRight:
            CodeBare(codes::JustifyRight);
            break;
        case kJustifyFullAll:
            DecRecord(codes::JustifyFull, {1});
            break;
        default:
            break;
    }
}

void BeginLineText(Wp6Reader& r) {
    DocumentState& s = r.state;
    if (s.line_start != 0) {
        if (s.justification == kJustifyCentre) {
            // Half the width between the margins, in columns: 12240 less 1440 on both sides is
            // 9360, which gives 65 and then 32.
            int32_t c = ((s.page_width - s.left_margin - s.right_margin + 72) / 144) / 2;
            DecRecord(codes::CenterBegin, {0, c, c});
            r.pending_alignment = true;
        } else if (s.justification == kJustifyRight) {
            int32_t right = (s.page_width - s.right_margin + 72) / 144;
            DecRecord(codes::FlushRightBegin, {10, right, right});
            r.pending_alignment = true;
        }
        s.line_start = 0;
    }
    // Line alignment is due on every line, the rest only on a paragraph's first.
    if (s.paragraph_start == 0) return;
    if (r.space_after_twips != 0)
        DecRecord(codes::SpaceAfter, {r.space_after_twips, r.space_after_lines});
    const int32_t t = s.temporary_indent;
    if (t > 0 && s.first_line_indent != 0) {
        // Columns and twips: the first line starts t further in than the paragraph's left edge.
        const int32_t edge = s.left_indent + s.left_margin;
        // An edge of 1440 with t of 720 gives 0, 5, 1440, 2160.
        DecRecord(codes::FirstLineIndent, {0, t / 144, edge, edge + t});
        DecRecord(codes::AdvanceToNextStop, {1});
    } else if (t < 0 && s.first_line_indent != 0) {
        WriteMarginReleases(r, t);
    }
    s.paragraph_start = 0;
}

// The end code is chosen by the justification in force now, so a block must be closed before the
// justification changes.
void CloseLineAlignment(Wp6Reader& r) {
    if (!r.pending_alignment) return;
    if (r.state.justification == kJustifyCentre) {
        CodeBare(codes::CenterEnd);
        r.pending_alignment = false;
    } else if (r.state.justification == kJustifyRight) {
        CodeBare(codes::FlushRightEnd);
        r.pending_alignment = false;
    }
}

int Wp6TextLoop(Wp6Reader& r) {
    for (;;) {
        const int b = InByte();
        if (b == -1) break;
        // The flag moves on by one item: it holds only for the byte or function directly behind
        // the one that set soft_hyphen_end.
        r.after_soft_hyphen_end = r.soft_hyphen_end;
        r.soft_hyphen_end = false;
        if (b >= 0x21 && b <= 0x7F) {
            if ((r.state.output_mode & kOutputText) == 0) continue;
            BeginLineText(r);
            if (b == '-')
                CodeBare(codes::HardHyphen);
            else
                OutByte(b);
        } else if (b >= 0x01 && b <= 0x20) {
            // The default characters; inside an undo region they belong to deleted text.
            if ((r.state.output_mode & kOutputText) == 0) continue;
            LowChar pair = LowCharOf(b);
            Wp6CharToText(pair.set, pair.number);
        } else {
            // Takes 0x00 and everything from 0x80 up.
            DispatchWp6Function(r, b);
        }
    }
    // Must come before ColumnsEnd below, so that a construct opened inside the columns also ends
    // inside them.
    CloseConstructsOfText(r);
    DocumentState& s = r.state;
    if (s.columns_on != 0) {
        CloseLineAlignment(r);
        CodeBare(codes::ColumnsEnd);
    }
    s.column_count = 0;
    s.current_column = 0;
    s.columns_on = 0;
    return 0;
}

int Wp6SubdocumentText(Wp6Reader& r) {
    // The surrounding table is set aside; otherwise row and cell functions in the subdocument
    // would act on it. It returns unchanged afterwards.
    TableState around = std::move(r.table);
    r.table = TableState{};
    const bool initial_characters = r.in_initial_characters;
    r.in_initial_characters = false;
    ++r.text_level;
    Wp6TextLoop(r);
    --r.text_level;
    r.in_initial_characters = initial_characters;
    r.table = std::move(around);
    return 0;
}

int DispatchWp6Function(Wp6Reader& r, int code) {
    int subgroup = 0;
    if (code >= kFirstVariableFunction && code <= kLastVariableFunction) {
        subgroup = InByte();
        if (subgroup == -1) return 0;
    }
    const FunctionRow* row = FindFunctionRow(code, subgroup);
    // Set before the call, because handlers and SkipWp6Function read the current function from the
    // reader instead of taking it as arguments.
    r.current_row = row;
    r.current_code = code;
    r.current_subgroup = subgroup;
    // With output_mode 0 even known functions are skipped.
    if (row != nullptr && r.state.output_mode != 0) return row->handler(r);
    return SkipWp6Function(r);
}

int SkipWp6Function(Wp6Reader& r) {
    const FunctionRow* row = r.current_row;
    if (row != nullptr && row->cls == kClassSingleByte) return 0;
    if (row != nullptr && row->cls == kClassFixedLength) {
        // Undo is acted on even when other functions are being skipped.
        if (row->code == 0xF1) return HandleUndo(r);
        // The length counts the code byte, which has already been read.
        SkipWp6Bytes(row->length - 1);
        return 0;
    }
    const int32_t size = ReadWp6Int16();
    if (size == -1) return 0;
    // The size counts the code, the subgroup and the size word itself, four bytes already read: a
    // size of 10 leaves 6 to skip. One of 4 or less leaves no room for a body and ends the
    // conversion.
    if (size <= 4) AbortWp6Document(kExitDamagedStructure, kWhyDamagedFunction);
    SkipWp6Bytes(size - 4);
    return 0;
}

}  // namespace pvx::wp6
