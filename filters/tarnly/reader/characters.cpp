// Characters and tabs of body text, and the line estimate that places soft line ends.
#include <cctype>

#include "pvx/align.h"
#include "pvx/catalogue.h"
#include "pvx/char_widths.h"
#include "pvx/codepage.h"
#include "pvx/records.h"
#include "pvx/tabs.h"
#include "reader/body.h"
#include "reader/text_out.h"
#include "shared/tarnly_tables.h"

namespace pvx::tarnly {

namespace {

// Applies the case attributes to one character. Lower case comes first, so with both bits set
// "HELLO" after a blank becomes "Hello": each letter is lowered, then the initial is raised again.
int CaseOf(const TarnlyReader& r, int c) {
    const int32_t bits = r.state.attributes;
    if ((bits & kBitLowerCase) != 0 && c >= 'A' && c <= 'Z') c += 'a' - 'A';
    if ((bits & kBitCapitalInitials) != 0 && std::isalpha(c)) {
        const bool initial = r.previous_char == 0 || r.previous_char == ' ';
        c = initial ? std::toupper(c) : std::tolower(c);
    }
    return c;
}

}  // namespace

void PutChar(TarnlyReader& r, int c, bool count_lines) {
    if (c >= 32 && c < 128) {
        c = CaseOf(r, c);
        r.previous_char = c;
        // The width is taken after the case change, since the written letter is the one that fills
        // the line.
        r.line_x += CharWidth(c);
        OutByte(c);
    } else if (c == 10) {
        CodeBare(codes::LineBreak);
        CodeBare(codes::HardReturn);
    } else if (c == 160) {
        CodeBare(codes::HardSpace);
    } else {
        CharOut(c, kCodePageWindows);
    }
    // Once the estimate reaches the text width, a soft line end is inserted and the next line
    // starts at the indent.
    if (r.line_x < r.text_width) return;
    const int alignment = r.state.open_line == 1   ? kAlignRight
                          : r.state.open_line == 2 ? kAlignCentre
                                                   : kAlignNone;
    AlignTabInsert(0, alignment, Columns(r.state.left), Columns(r.state.right));
    if (count_lines) NextLine(r);
    r.line_x = r.indent_x;
}

void PutTab(TarnlyReader& r) {
    const TabTable& t = Tabs();
    for (int i = 0; i < t.count; ++i) {
        // The first usable stop not left of the estimate is taken: at 1500, with stops at 720,
        // 1440 and 2160, that is 2160.
        if (t.positions[i] < r.line_x || t.kinds[i] == 'V') continue;
        switch (t.kinds[i]) {
            case 'L':
            case 'C':
                CodeBare(codes::AdvanceToNextStop);
                break;
            case 'D':
                CodeBare(codes::DecimalTab);
                break;
            case 'R': {
                int column = Columns(t.positions[i]);
                DecRecord(codes::FlushRightBegin, {44, column, column});
                break;
            }
            default:
                CodeBare(codes::AdvanceToNextStop);
                return;
        }
        // The estimate moves to the stop, so following characters are measured from there.
        r.line_x = t.positions[i];
        return;
    }
    CodeBare(codes::AdvanceToNextStop);
}

}  // namespace pvx::tarnly
