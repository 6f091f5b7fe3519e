/*
 * Helpers that act on the output stream and the document state for the handlers ending lines,
 * columns and pages.
 */
#include "reader/line_ends.h"

#include "pvx/catalogue.h"
#include "pvx/records.h"
#include "pvx/stream.h"

namespace pvx::wp6 {

void WriteSpaceAfterLines(const Wp6Reader& r) {
    for (int32_t i = 0; i < r.space_after_lines; ++i) {
        CodeBegin(codes::HardReturn);
        ParamDecWord(1);
        CodeEnd();
    }
}

int LastWrittenByte() {
    int last = OutUnbyte();
    if (last != -1) OutByte(last);
    return last;
}

bool NeedsBlankBeforeSoftEnd(int last) {
    return last != ' ' && last != '-' && last != '/';
}

void AdvanceColumn(DocumentState& s) {
    // With 3 columns the index runs 0, 1, 2 and then 0 again.
    if (++s.current_column > s.column_count - 1) s.current_column = 0;
}

}  // namespace pvx::wp6
