// A page number placed at the top or bottom of the page: a header or footer of its own.
#include "pvx/records.h"
#include "shared/rtf_keywords.h"
#include "writer/handlers.h"
#include "writer/paragraph_props.h"
#include "writer/rtf_output.h"
#include "writer/sections.h"
#include "writer/writer_state.h"

namespace pvx {

int PageNumberHeaderFooter(int, int) {
    RtfWriterState& w = Writer();
    ParamDecRead();
    const int position = ParamDecRead();
    CodeSkip();
    WritePendingParagraph();
    if (w.doc.in_header_footer != 0) {
        WriteWord(kw::kChpgn);
        return 0;
    }
    // 1-4 stand at the top of the page, 5-8 at the bottom.
    bool footer;
    if (position >= 1 && position <= 4) {
        footer = false;
    } else if (position >= 5 && position <= 8) {
        footer = true;
    } else {
        footer = w.hf.masks[1] != 0;
    }
    if (w.hf.masks[footer ? 1 : 0] != 0) {
        MarkSectionPending(0, 0);
        FlushSectionProps(0);
    }
    OutRtfByte('{');
    WriteWord(footer ? kw::kFooter : kw::kHeader);
    switch (position) {
        case 1:
        case 4:
        case 5:
        case 8:
            WriteWord(kw::kQl);
            break;
        case 2:
        case 6:
            WriteWord(kw::kQc);
            break;
        case 3:
        case 7:
            WriteWord(kw::kQr);
            break;
        default:
            break;
    }
    if (position != 0) WriteWord(kw::kChpgn);
    WriteWord(kw::kPar);
    WriteWord(kw::kPard);
    OutRtfByte('}');
    return 0;
}

}  // namespace pvx
