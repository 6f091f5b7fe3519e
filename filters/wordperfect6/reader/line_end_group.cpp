// The end-of-line group (0xD0) outside tables: soft and hard line ends, column and page ends.
#include "pvx/catalogue.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "reader/function_record.h"
#include "reader/handlers.h"
#include "reader/line_ends.h"
#include "reader/text_loop.h"

namespace pvx::wp6 {
namespace {

constexpr int kSoftEndKeepsLine = 0x14;
constexpr int kSoftPageEnd = 0x03;
constexpr int kHardReturnColumn = 0x05;
constexpr int kHardReturnPage = 0x06;

}  // namespace

int HandleSoftLineEnd(Wp6Reader& r) {
    std::optional<FunctionRecord> f = ReadWp6FunctionRecord(r);
    if (!f) return 0;
    r.column_tenths = 0;
    // Right behind a soft-hyphen line end the line has ended already; a blank here would
    // split the hyphenated word.
    if (r.after_soft_hyphen_end) return 0;
    const int last = LastWrittenByte();
    CloseLineAlignment(r);
    if (f->subgroup() == kSoftEndKeepsLine) {
        CodeBegin(codes::SoftReturn);
        ParamDecWord(1);
        CodeEnd();
        return 0;
    }
    if (NeedsBlankBeforeSoftEnd(last)) OutByte(' ');
    CodeBare(codes::SoftReturn);
    r.state.line_start = 1;
    return 0;
}

int HandleSoftColumnPageEnd(Wp6Reader& r) {
    std::optional<FunctionRecord> f = ReadWp6FunctionRecord(r);
    if (!f) return 0;
    DocumentState& s = r.state;
    // The end of a column or page ends its line softly: the words on either side keep the
    // blank between them, as at any soft line end.
    const int last = r.after_soft_hyphen_end ? ' ' : LastWrittenByte();
    CloseLineAlignment(r);
    if (NeedsBlankBeforeSoftEnd(last)) OutByte(' ');
    if (s.columns_on != 0) {
        CodeBare(codes::SoftColumnBreak);
        AdvanceColumn(s);
    }
    if (f->subgroup() == kSoftPageEnd) {
        if (s.columns_on == 0) CodeBare(codes::SoftReturn);
        CodeBare(codes::SoftPageBreak);
    }
    s.line_start = 1;
    return 0;
}

int HandleHardReturn(Wp6Reader& r) {
    std::optional<FunctionRecord> f = ReadWp6FunctionRecord(r);
    if (!f) return 0;
    DocumentState& s = r.state;
    CloseLineAlignment(r);
    CodeBare(codes::HardReturn);
    WriteSpaceAfterLines(r);
    if (f->subgroup() == kHardReturnColumn) CodeBare(codes::SoftColumnBreak);
    if (f->subgroup() == kHardReturnPage) CodeBare(codes::SoftPageBreak);
    s.paragraph_start = 1;
    s.line_start = 1;
    if (s.first_line_indent != 0)
        s.temporary_indent = s.first_line_indent;
    else
        s.first_line_indent = s.temporary_indent;
    r.column_tenths = 0;
    r.left_position = s.left_indent + s.left_margin;
    WriteJustification(s.justification, false);
    return 0;
}

int HandleColumnBreak(Wp6Reader& r) {
    if (!ReadWp6FunctionRecord(r)) return 0;
    DocumentState& s = r.state;
    CloseLineAlignment(r);
    CodeBare(codes::ColumnBreak);
    if (s.columns_on != 0) AdvanceColumn(s);
    s.line_start = 1;
    return 0;
}

int HandleHardPageBreak(Wp6Reader& r) {
    if (!ReadWp6FunctionRecord(r)) return 0;
    CloseLineAlignment(r);
    CodeBare(codes::HardPageBreak);
    ++r.page_breaks;
    r.state.line_start = 1;
    return 0;
}

}  // namespace pvx::wp6
