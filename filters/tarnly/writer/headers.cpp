/*
 * Collects header and footer text in queues of its own, hands the finished blocks to the body, and
 * closes notes. The stack open_texts ties it together: beginning a header pushes a mark, and the
 * end routines pop it after closing what was begun inside and left open. A finished block waits in
 * header_tag_queue until EmitHeaderTags copies it to the body and to page_tag_queue, from which
 * RepeatPageTags writes it again. For a collected header, format, queues and paragraph marks are
 * saved at the beginning and have to be restored in step at the end.
 */
#include "writer/headers.h"

#include <string>

#include "pvx/exit_code.h"
#include "pvx/queue.h"
#include "pvx/records.h"
#include "pvx/warnings.h"
#include "shared/tarnly_tables.h"
#include "writer/diversion.h"
#include "writer/format_state.h"
#include "writer/handlers.h"
#include "writer/layouts.h"
#include "writer/paragraph.h"
#include "writer/params.h"
#include "writer/queue_text.h"

namespace pvx::tarnly::writer {

namespace {

constexpr char kNestedTooDeep[] =
    "headers and footers nested more than ten deep were kept in the text around them";
constexpr char kNoQueues[] =
    "a header or footer was kept in the text around it: there was no room to collect it";
constexpr char kHeaderLeftOut[] = "a header or footer was left out: there was no room to hold it";
constexpr char kOpenAtEnd[] =
    "the intermediate file ends inside a note, header or footer; it was closed there";

// The end of a header's text: CR LF CR LF > CR LF behind text of a paragraph still open, and
// only CR LF > CR LF behind a paragraph already ended, which would else get an empty one.
constexpr char kTextEnd[] = "\r\n\r\n>\r\n";
constexpr char kTextEndAfterParagraph[] = "\r\n>\r\n";

bool InnermostIs(const TarnlyWriter& w, char kind) {
    return !w.open_texts.empty() && w.open_texts.back() == kind;
}

// An empty stack leaves the current marks as they are.
void RestoreParagraphMarks(TarnlyWriter& w) {
    if (w.para_saved.empty()) return;
    w.para = w.para_saved.back();
    w.para_saved.pop_back();
}

bool AnyOpen(const TarnlyWriter& w, char kind) {
    for (char open : w.open_texts) {
        if (open == kind) return true;
    }
    return false;
}

}  // namespace

// Reading a queue empties it, so the blocks are held in a string that can be written to both
// places. line_start follows the last byte written and keeps its value when there was nothing to
// write.
void EmitHeaderTags(TarnlyWriter& w) {
    if (w.header_tag_queue == kNoQueue) return;
    if (w.page_tag_queue == kNoQueue) w.page_tag_queue = QueueNew(kQueueSize);
    std::string block;
    for (int b = QueueGet(w.header_tag_queue); b != -1; b = QueueGet(w.header_tag_queue))
        block.push_back(static_cast<char>(b));
    QueueText(block, w.page_tag_queue);
    QueueText(block, w.text.body);
    if (!block.empty()) w.text.line_start = block.back() == '\n';
    QueueFree(w.header_tag_queue);
    w.header_tag_queue = kNoQueue;
}

// The bytes go straight back into page_tag_queue, because reading took them out; otherwise the
// next layout switch would find nothing to repeat.
void RepeatPageTags(TarnlyWriter& w) {
    if (w.page_tag_queue == kNoQueue) return;
    std::string block;
    for (int b = QueueGet(w.page_tag_queue); b != -1; b = QueueGet(w.page_tag_queue))
        block.push_back(static_cast<char>(b));
    QueueText(block, w.page_tag_queue);
    QueueText(block, w.text.paragraph);
}

// Queues are asked for only when the nesting leaves room. Failing either, the header gets the mark
// kInlineHeader and its text stays in the surrounding text; no format or marks are saved, so its
// end must not restore any.
int HandleHeaderFooterBegin(TarnlyWriter& w) {
    TextQueues fresh;
    const bool room = DiversionRoom(w);
    if (!room || !NewTextQueues(fresh)) {
        Warn(kExitWarningPartial, room ? kNoQueues : kNestedTooDeep);
        w.open_texts.push_back(kInlineHeader);
        CodeSkip();
        return w.handler_status;
    }
    // A pending switch or break is written while output still goes to the surrounding paragraph;
    // after DivertTo it would land inside the header.
    if (w.layout_change_pending && w.body_text_seen)
        StartLayout(w, true);
    else if (w.page_break_pending)
        WritePageBreak(w);
    PushFormat(w);
    ResetFormat(w);
    DivertTo(w, fresh);
    w.para_saved.push_back(w.para);
    w.para = ParagraphMarks{};
    w.open_texts.push_back(kHeaderText);
    ++w.header_footer_depth;
    CodeSkip();
    return w.handler_status;
}

// The selection matters only for a collected header, where it picks the tag; callers closing a
// header that was left open pass 0.
void EndHeaderFooter(TarnlyWriter& w, int selection) {
    // Notes begun inside the header and not ended end with it.
    if (AnyOpen(w, kHeaderText) || AnyOpen(w, kInlineHeader)) {
        while (InnermostIs(w, kNoteText))
            EndNote(w);
    }
    if (InnermostIs(w, kInlineHeader)) {
        w.open_texts.pop_back();
        return;
    }
    if (!InnermostIs(w, kHeaderText)) return;
    w.open_texts.pop_back();
    if (w.header_tag_queue == kNoQueue) w.header_tag_queue = QueueNew(kQueueSize);
    // The end mark has to be in the paragraph before the flush, so that it is part of the body
    // EndDiversion hands back.
    QueueText(ParagraphHasText(w) ? kTextEnd : kTextEndAfterParagraph, w.text.paragraph);
    FlushParagraph(w, false, false);
    TextQueues collected = EndDiversion(w);
    if (w.header_tag_queue != kNoQueue) {
        const HeaderFooterKind& kind = HeaderFooterKindOfSelection(selection);
        std::string head = kind.header ? "<:H<*" : "<:h<*";
        // The tag character is the selector raised by 32, so a selector of 1 would give '!'.
        head += static_cast<char>(kind.selector + 32);
        head += ">\r\n";
        QueueText(head, w.header_tag_queue);
        QueueMove(collected.body, w.header_tag_queue);
    } else {
        Warn(kExitWarningPartial, kHeaderLeftOut);
    }
    // This also drops the text when there was no tag queue to take it; format and marks are
    // restored either way.
    FreeTextQueues(collected);
    PopFormat(w);
    RestoreParagraphMarks(w);
    --w.header_footer_depth;
}

int HandleHeaderFooterEnd(TarnlyWriter& w) {
    ParamDec(w);
    const int32_t selection = ParamHex(w);
    CodeSkip();
    // Inside a frame or table, the end of a header begun outside it is passed over.
    if (HeaderOpenHere(w)) EndHeaderFooter(w, selection);
    return w.handler_status;
}

// Unlike a header, a note has no diversion to end here: its closing mark goes into the paragraph
// in use. The check for an open note also keeps the loop below from running forever on an empty
// stack.
void EndNote(TarnlyWriter& w) {
    // Headers and footers begun inside the note and not ended end with it.
    if (!AnyOpen(w, kNoteText)) return;
    while (!InnermostIs(w, kNoteText))
        EndHeaderFooter(w, 0);
    w.open_texts.pop_back();
    QueueText("\r\n>\r\n", w.text.paragraph);
    FlushParagraph(w, false, false);
    PopFormat(w);
    RestoreParagraphMarks(w);
}

namespace {

// Marks below texts_base belong to the text around the frame or table: with a base of 2 and three
// marks, only the third is looked at.
bool OpenHere(const TarnlyWriter& w, char kind, char other) {
    for (size_t i = w.fw.texts_base; i < w.open_texts.size(); ++i) {
        if (w.open_texts[i] == kind || w.open_texts[i] == other) return true;
    }
    return false;
}

constexpr char kOpenInFrame[] =
    "a note, header or footer begun inside a frame or table cell was closed at its end";

}  // namespace

bool NoteOpenHere(const TarnlyWriter& w) {
    return OpenHere(w, kNoteText, kNoteText);
}

bool HeaderOpenHere(const TarnlyWriter& w) {
    return OpenHere(w, kHeaderText, kInlineHeader);
}

void CloseTextsBegunHere(TarnlyWriter& w) {
    // One warning covers all the texts closed here, however many there are.
    if (w.open_texts.size() > w.fw.texts_base) Warn(kExitWarningDamaged, kOpenInFrame);
    while (w.open_texts.size() > w.fw.texts_base) {
        const size_t before = w.open_texts.size();
        if (w.open_texts.back() == kNoteText)
            EndNote(w);
        else
            EndHeaderFooter(w, 0);
        if (w.open_texts.size() >= before) w.open_texts.pop_back();  // never spins
    }
}

// Takes the whole stack, whatever texts_base is, since no more records can come to end these
// texts.
void CloseOpenTexts(TarnlyWriter& w) {
    if (!w.open_texts.empty()) Warn(kExitWarningDamaged, kOpenAtEnd);
    while (!w.open_texts.empty()) {
        if (w.open_texts.back() == kNoteText)
            EndNote(w);
        else
            EndHeaderFooter(w, 0);
    }
}

}  // namespace pvx::tarnly::writer
