// Paragraph ends, soft line ends, forced line breaks and hyphens at line ends.
#include <string>

#include "pvx/catalogue.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "shared/rtf_keywords.h"
#include "writer/dispatch.h"
#include "writer/frames.h"
#include "writer/handlers.h"
#include "writer/lookahead.h"
#include "writer/paragraph_props.h"
#include "writer/rtf_output.h"
#include "writer/sections.h"
#include "writer/writer_state.h"

namespace pvx {

namespace {

constexpr int kLastCharLineEnd = 255;

void CountSoftBreak() {
    RtfWriterState& w = Writer();
    if (w.soft_breaks < 2) ++w.soft_breaks;
    w.doc.line_width = 0;
}

// A style's end codes are a handful of attribute records; more, or longer, is not a
// style's end, and the look stops there.
constexpr int kMostStyleEndRecords = 32;
constexpr size_t kMostStyleEndBytes = 2048;

// Appends the next whole record (nested records counted) to held; false when the input
// holds no record there, ends, or runs past the limit. Every byte read stays in held.
bool HoldRecord(std::string& held) {
    int c = InByte();
    if (c == -1) return false;
    held += static_cast<char>(c);
    if (c != kEsc) return false;
    for (int depth = 1; held.size() < kMostStyleEndBytes;) {
        c = InByte();
        if (c == -1) return false;
        held += static_cast<char>(c);
        if (c == kEsc) {
            ++depth;
        } else if (c == kRs && --depth == 0) {
            return true;
        }
    }
    return false;
}

// The RTF reader ends the style in force between a forced line break and the paragraph
// end it writes behind every one (LineBreak, NamedFormatEnd ... NamedFormatCodesEnd,
// HardReturn). Taking only a paragraph end that follows at once would turn every line
// break of a styled paragraph into a paragraph of its own, so the paragraph end is taken
// from behind the style's end too; the style's end is given back to be read next.
void TakeReturnBehindStyleEnd() {
    if (CodeIs(codes::NamedFormatEnd) != 0) return;
    std::string held;
    bool complete = false;
    if (HoldRecord(held)) {
        for (int i = 0; i < kMostStyleEndRecords; ++i) {
            const bool last = CodeIs(codes::NamedFormatCodesEnd) == 0;
            if (!HoldRecord(held)) break;
            if (last) {
                complete = true;
                break;
            }
        }
    }
    if (complete) CodeTakeIf(codes::HardReturn);
    for (auto byte = held.rbegin(); byte != held.rend(); ++byte)
        UnreadByte(static_cast<unsigned char>(*byte));
}

}  // namespace

int ParagraphEnd(int parameter, int) {
    RtfWriterState& w = Writer();
    RtfDocumentState& d = w.doc;
    int spacing = ParamDecRead();
    CodeSkip();
    // A spacing return stands for space before or after a paragraph, which RTF states.
    if (spacing == 1) return 0;

    d.writer_last_character = kLastCharLineEnd;
    if (w.section_pending) FlushSectionProps(0);
    // An empty paragraph keeps its format.
    if (d.writer_paragraph_pending != 0 && d.line_width == 0) WriteParagraphProps(0);
    WriteKeyword(parameter, -1);
    WriteLineEnd();

    int32_t& flags = d.writer_paragraph_flags;
    bool line_aligned = TestClearParaFlags(flags, kParaFlushRight) != 0 ||
                        TestClearParaFlags(flags, kParaCentred) != 0;
    if (line_aligned) {
        d.writer_paragraph_pending = 1;
        w.alignment_override = (flags & kParaJustified) != 0 ? kRtfAlignJustify : kRtfAlignNone;
    }
    if (TestClearParaFlags(flags, kParaIndentsChanged) != 0) d.writer_paragraph_pending = 1;
    w.soft_breaks = 0;
    d.line_width = 0;

    if (w.returns_to_drop > 0) {
        for (int32_t i = 0; i < w.returns_to_drop; ++i) {
            if (CodeTakeIf(codes::HardReturn) != 0) break;
        }
        w.returns_to_drop = 0;
        d.space_after = 0;
        d.writer_paragraph_pending = 1;
    }
    if (w.space_before != 0) {
        w.space_before = 0;
        d.writer_paragraph_pending = 1;
    }
    if (w.frame_input_held) ReplayFrameInput();
    if (w.centre_col != -1 || w.right_col != -1) {
        w.centre_col = w.right_col = -1;
        w.centre_leader = w.right_leader = -1;
        w.tab_limit = -1;
        d.writer_paragraph_pending = 1;
    }
    w.frame_paragraph = false;
    ParagraphLookAhead(0);
    if (d.in_header_footer == 0) w.body_paragraph_ended = true;
    if (w.deferred_pending) {
        w.deferred_pending = false;
        d.writer_paragraph_pending = 1;
    }
    w.page_break_flag = false;
    return 0;
}

int SoftLineEnd(int, int) {
    RtfWriterState& w = Writer();
    int kind = ParamDecRead();
    CodeSkip();
    // RTF lines wrap by themselves: the break only needs the blank it took the place of.
    int last = w.doc.writer_last_character;
    if (kind != 1 && last != ' ' && last != '-' && last != kLastCharLineEnd) OutRtfText(' ');
    CountSoftBreak();
    w.page_break_flag = false;
    return 0;
}

int ForcedLineBreak(int parameter, int) {
    CodeSkip();
    if (CodeTakeIf(codes::HardReturn) != 0) TakeReturnBehindStyleEnd();
    WriteWord(parameter);
    CountSoftBreak();
    return 0;
}

int HyphenAtLineEnd(int parameter, int code) {
    ControlSymbol(parameter, code);
    UnreadByte(kRs);
    return SoftLineEnd(kNoParameter, codes::SoftReturn);
}

}  // namespace pvx
