// Paragraph ends, soft line ends, line breaks, hard spaces, page numbers and page breaks.
#include "pvx/catalogue.h"
#include "pvx/queue.h"
#include "pvx/records.h"
#include "writer/handlers.h"
#include "writer/layouts.h"
#include "writer/paragraph.h"
#include "writer/params.h"
#include "writer/queue_text.h"
#include "writer/text_chars.h"

namespace pvx::tarnly::writer {

namespace {

constexpr int kNoBreakSpace = 160;

}  // namespace

int HandleHardReturn(TarnlyWriter& w) {
    ParagraphEnd(w);
    return w.handler_status;
}

int HandleSoftReturn(TarnlyWriter& w) {
    if (w.current_code == codes::SoftHyphen) {
        w.para.soft_hyphen_pending = true;
        CodeSkip();
        return w.handler_status;
    }
    const int no_blank = ParamDecReadOpt();
    CodeSkip();
    if (no_blank == 1 || (w.para.style_switch_pending && !w.state.text_in_paragraph))
        return w.handler_status;
    // A soft line end is no break of the text; before any text of the paragraph it could only
    // make the end of the paragraph before it a blank paragraph of its own.
    if (!ParagraphHasText(w)) return w.handler_status;
    const int last = QueuePop(w.text.paragraph);
    QueuePut(last, w.text.paragraph);
    if (last != ' ' && last != '\t' && last != '-' && !w.para.soft_hyphen_pending)
        QueueText(" ", w.text.paragraph);
    w.para.soft_hyphen_pending = false;
    QueueText("\r\n", w.text.paragraph);
    return w.handler_status;
}

int HandleLineBreak(TarnlyWriter& w) {
    CodeSkip();
    QueueText("<**>", w.text.paragraph);
    CodeTakeIf(codes::HardReturn);
    w.state.text_in_paragraph = true;
    AdvanceLine(w);
    return w.handler_status;
}

int HandleHardSpace(TarnlyWriter& w) {
    CodeSkip();
    WriteCharacter(w, kNoBreakSpace);
    CharacterWritten(w);
    return w.handler_status;
}

int HandlePageNumber(TarnlyWriter& w) {
    CodeSkip();
    QueueText("<:P10,0,>", w.text.paragraph);
    w.state.text_in_paragraph = true;
    return w.handler_status;
}

int HandleHardPageBreak(TarnlyWriter& w) {
    if (w.page_break_pending) WritePageBreak(w);
    w.page_break_pending = true;
    CodeSkip();
    return w.handler_status;
}

}  // namespace pvx::tarnly::writer
