#include "reader/page_numbering.h"

#include <algorithm>

#include "pvx/catalogue.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "reader/record_out.h"
#include "reader/tokenizer.h"
#include "shared/rtf_keywords.h"

namespace pvx::rtf {
namespace {

struct StyleWord {
    int id;
    int32_t style;
};

constexpr StyleWord kStyles[] = {
    {kw::kPgndec, 0}, {kw::kPgnlcltr, 2}, {kw::kPgnucltr, 3}, {kw::kPgnlcrm, 4}, {kw::kPgnucrm, 5},
};

// A page number keeps to what the high byte of PageNumberStart can carry beside its roman
// mark.
constexpr int32_t kLargestPageNumber = 0x7FFF;

bool Roman(int32_t style) {
    return style == 4 || style == 5;
}

}  // namespace

// The new number's high byte carries 128 for roman numbers; the style itself follows as the
// record's optional fifth value, so that lower and upper case stay apart.
int SetPageNumberStart(RtfReader& r, int, int) {
    int32_t n = ReadRtfNumber();
    if (n == 0) return 0;
    if (n < 0) n = 1;
    n = std::min(n, kLargestPageNumber);
    RtfDocumentState& d = r.doc;
    if (n == d.page_number) return 0;
    int32_t style = r.page.number_style;
    DecRecord(codes::PageNumberStart, {(d.page_number >> 8) & 0xFF, d.page_number & 0xFF,
                                       (n >> 8) + (Roman(style) ? 128 : 0), n & 0xFF, style});
    d.page_number = n;
    return 0;
}

void ChangePageNumberStyle(RtfReader& r, int32_t style) {
    DecRecord(codes::PageNumberStyle, {r.page.number_style, style});
    r.page.number_style = style;
}

int SetPageNumberStyle(RtfReader& r, int id, int) {
    for (const StyleWord& w : kStyles) {
        if (w.id == id) ChangePageNumberStyle(r, w.style);
    }
    SkipRtfDelimiter();
    return 0;
}

int SetHeaderFooterDistance(RtfReader& r, int id, int) {
    int32_t n = ReadTwips();
    if (n < 0) return 0;
    bool header = id == kw::kHeadery;
    (header ? r.page.header_distance : r.page.footer_distance) = n;
    DecRecord(header ? codes::HeaderDistance : codes::FooterDistance, {n / 240});
    DecRecord(header ? codes::HeaderMargin : codes::FooterMargin, {n / 240, n});
    return 0;
}

int VerticalCentering(RtfReader&, int, int) {
    SkipRtfDelimiter();
    CodeBare(codes::VerticalCentering);
    return 0;
}

// The rest of the group is the numbering's text, control words and symbols included: a
// \bullet or \endash there is part of the label that the number carries (AbiWord writes
// {\pntxtb\bullet}), and the label a reader without lists shows already stands in the
// \listtext or \pntext group. The closing brace is given back to end the group.
int SkipNumberingText(RtfReader& r, int, int) {
    r.input_level = std::max(r.input_level, 2);
    int depth = 0;
    for (;;) {
        int c = NextRtfByte();
        if (c == -1) return 0;
        if (c == '\\') {
            // An escaped brace or backslash, a symbol or the first letter of a word: the
            // letters that follow go as plain bytes.
            if (NextRtfByte() == -1) return 0;
            continue;
        }
        if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (depth == 0) {
                UnreadByte(c);
                return 0;
            }
            --depth;
        }
    }
}

}  // namespace pvx::rtf
