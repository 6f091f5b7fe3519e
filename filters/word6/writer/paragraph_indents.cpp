// Indents: the first indent code of a paragraph reads ahead over the codes of its first line
// and sets all three indents at once; later ones change nothing.
#include <algorithm>
#include <cstdint>

#include "pvx/catalogue.h"
#include "pvx/lookahead.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "writer/input.h"
#include "writer/paragraph_rules.h"
#include "writer/writer_state.h"

namespace word6::writer {

int HandleIndent(int code, ParagraphProperties& pap, const SectionProperties& sep) {
    namespace c = pvx::codes;
    WriterState& w = W();
    int result = 0;
    if (w.indents_computed == 0) {
        // Indents count from the left margin, or from the column's edge in text columns.
        const bool columns = sep.columns_minus_one.present != 0 && sep.columns_minus_one.value > 0;
        const int32_t base = columns ? 0 : sep.left_margin.value;
        int32_t first = 0;
        int32_t left = 0;
        int32_t right = 0;
        pvx::ScanParagraphFormatUntil(base, &first, &left, &right, code, pvx::kScanSkipStyleCodes);
        // Word's first-line indent is relative to the left indent; the stream's values may be
        // any integer, so the difference is taken wide and held within the integer's range.
        const int64_t relative =
            w.inside_paragraph != 0 ? -int64_t{first} : int64_t{first} - int64_t{left};
        first = static_cast<int32_t>(std::clamp<int64_t>(relative, INT32_MIN, INT32_MAX));
        pap.first_indent.Set(first);
        pap.left_indent.Set(left);
        pap.right_indent.Set(right);
        w.indents_computed = 1;
        result = 1;
    }
    if (code == c::RightIndent) {
        pvx::CodeSkip();
        pvx::CodeTakeIf(c::LeftRightMargins);
        pvx::UnreadByte(pvx::kRs);
    } else if (code == c::Indent && w.inside_paragraph != 0) {
        // An indent within the text of a paragraph moves the text on to the next stop.
        pvx::CodeSkip();
        PushBackRecord(c::AdvanceToNextStop);
        pvx::UnreadByte(pvx::kRs);
    }
    return result;
}

}  // namespace word6::writer
