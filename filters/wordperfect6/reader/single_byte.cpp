// The single-byte functions 0x00 and 0x80-0xCF.
#include "pvx/catalogue.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "reader/function_table.h"
#include "reader/handlers.h"
#include "reader/line_ends.h"
#include "reader/text_loop.h"

namespace pvx::wp6 {
namespace {

// The code of the table row being handled. Without a row it is 0, which matches none of the
// special codes tested below, so the handlers then write their plain form.
int CurrentCode(const Wp6Reader& r) {
    return r.current_row != nullptr ? r.current_row->code : 0;
}

}  // namespace

int HandleNothing(Wp6Reader& /*r*/) {
    return 0;
}

int HandleSoftSpace(Wp6Reader& /*r*/) {
    OutByte(' ');
    return 0;
}

int HandleHardSpace(Wp6Reader& /*r*/) {
    CodeBare(codes::HardSpace);
    return 0;
}

int HandleSoftHyphen(Wp6Reader& /*r*/) {
    CodeBare(codes::SoftHyphen);
    return 0;
}

int HandleSoftHyphenLineEnd(Wp6Reader& r) {
    // Closed before the soft return goes out, so that the alignment ends on the line it belongs
    // to.
    CloseLineAlignment(r);
    CodeBare(codes::SoftHyphen);
    CodeBare(codes::SoftReturn);
    r.state.line_start = 1;
    r.column_tenths = 0;
    // The soft return that files write behind this end has nothing left to do.
    r.soft_hyphen_end = true;
    return 0;
}

int HandleHyphenCharacter(Wp6Reader& /*r*/) {
    OutByte('-');
    return 0;
}

int HandleHardReturnByte(Wp6Reader& r) {
    DocumentState& s = r.state;
    CloseLineAlignment(r);
    CodeBare(codes::HardReturn);
    WriteSpaceAfterLines(r);
    s.paragraph_start = 1;
    s.line_start = 1;
    // The new paragraph starts with the first-line indent as its temporary indent, while
    // left_position restarts from left indent plus left margin.
    s.temporary_indent = s.first_line_indent;
    r.column_tenths = 0;
    r.left_position = s.left_indent + s.left_margin;
    const int code = CurrentCode(r);
    // 0xB7 and 0xCA end a column and a page as well, 0xB8 and 0xCB a column only. The breaks come
    // behind the hard return, so they fall between the two paragraphs.
    if (code == 0xB7 || code == 0xCA) {
        CodeBare(codes::SoftColumnBreak);
        CodeBare(codes::SoftPageBreak);
    } else if (code == 0xB8 || code == 0xCB) {
        CodeBare(codes::SoftColumnBreak);
    }
    WriteJustification(s.justification, false);
    return 0;
}

int HandleAlignmentEnd(Wp6Reader& r) {
    DocumentState& s = r.state;
    if (s.alignment_kind == kAlignDotFlushRight || s.alignment_kind == kAlignFlushRight)
        CodeBare(codes::FlushRightEnd);
    else if (s.alignment_kind == kAlignCentre)
        CodeBare(codes::CenterEnd);
    // Cleared whichever branch ran, so that a second end does not close the same alignment again.
    s.alignment_kind = 0;
    return 0;
}

int HandleDotFlushRightEnd(Wp6Reader& r) {
    DocumentState& s = r.state;
    if (s.alignment_kind == kAlignDotFlushRight) CodeBare(codes::FlushRightEnd);
    s.alignment_kind = 0;
    return 0;
}

int HandleSingleByte144(Wp6Reader& /*r*/) {
    CodeBare(codes::WpSingleByte144);
    return 0;
}

int HandleHardPageByte(Wp6Reader& r) {
    CodeBare(codes::HardPageBreak);
    // HandleParagraphFunction19 writes this running count into its record.
    ++r.page_breaks;
    r.state.line_start = 1;
    return 0;
}

int HandleColumnBreakByte(Wp6Reader& r) {
    DocumentState& s = r.state;
    CloseLineAlignment(r);
    // 0xB5 and 0xB6 give a soft column break, 0xC8 and the remaining codes a hard one. 0xB5 and
    // 0xC8 add a soft page break because the page ends there too.
    switch (CurrentCode(r)) {
        case 0xB5:
            CodeBare(codes::SoftColumnBreak);
            CodeBare(codes::SoftPageBreak);
            break;
        case 0xB6:
            CodeBare(codes::SoftColumnBreak);
            break;
        case 0xC8:
            CodeBare(codes::ColumnBreak);
            CodeBare(codes::SoftPageBreak);
            break;
        default:
            CodeBare(codes::ColumnBreak);
            break;
    }
    if (s.columns_on != 0) AdvanceColumn(s);
    s.line_start = 1;
    return 0;
}

int HandleSoftReturnByte(Wp6Reader& r) {
    const int code = CurrentCode(r);
    // Right behind a soft-hyphen line end the line has ended already; a blank here would
    // split the hyphenated word.
    if (!r.after_soft_hyphen_end) {
        // Taken before CloseLineAlignment, so the blank test sees the last byte of the line itself
        // and not something the closing wrote.
        const int last = LastWrittenByte();
        CloseLineAlignment(r);
        if (NeedsBlankBeforeSoftEnd(last)) OutByte(' ');
        CodeBare(codes::SoftReturn);
    }
    r.state.line_start = 1;
    r.column_tenths = 0;
    // Tested outside the block above: a column or page that ends here needs its breaks even when
    // the soft return itself was left out.
    if (code == 0xBA || code == 0xCD) {
        CodeBare(codes::SoftColumnBreak);
        CodeBare(codes::SoftPageBreak);
    } else if (code == 0xBB || code == 0xCE) {
        CodeBare(codes::SoftColumnBreak);
    }
    return 0;
}

}  // namespace pvx::wp6
