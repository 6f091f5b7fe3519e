// The captured stories converted after the main text, each with property records of its own,
// into one text per kind; their texts written behind the main text, and the tables that tie
// them to it.
#include <vector>

#include "pvx/catalogue.h"
#include "pvx/queue.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "word6_shared.h"
#include "writer/characters.h"
#include "writer/disk_pages.h"
#include "writer/dispatch.h"
#include "writer/document_stream.h"
#include "writer/input.h"
#include "writer/paragraphs.h"
#include "writer/style_closing.h"
#include "writer/subdocuments.h"
#include "writer/text_driver.h"
#include "writer/writer_main.h"
#include "writer/writer_state.h"

namespace word6::writer {
namespace {

namespace c = pvx::codes;

constexpr int32_t kStoryQueue = 1024;
constexpr int kParagraphMark = 13;
constexpr int kNoteReference = 2;
constexpr int kAnnotationReference = 5;
constexpr int kAnnotationRecord = 20;

enum Story : int { kFootnotes = 0, kHeaders = 1, kAnnotations = 2, kEndnotes = 3 };

// What the main text's reading leaves in the run state, kept while a story is read.
struct MainText {
    CharacterProperties char_written, char_pending;
    ParagraphProperties para_written, para_pending;
    SectionProperties section_written, section_pending;
    int char_changed, para_changed, section_changed;
    int text_queue, last_text;
    int table_mode, current_cell, cells_opened;
    int inside_paragraph, back_to_normal, restore_justification;
    bool font_saved;
    Prop<int32_t> saved_font;
    bool style_begun_since_mark;
};

void Save(MainText& m) {
    const WriterState& w = W();
    m = {w.char_written,          w.char_pending,    w.para_written,     w.para_pending,
         w.section_written,       w.section_pending, w.char_changed,     w.para_changed,
         w.section_changed,       w.text_queue,      w.last_text,        w.table_mode,
         w.current_cell,          w.cells_opened,    w.inside_paragraph, w.back_to_normal,
         w.restore_justification, w.font_saved,      w.saved_font,       w.style_begun_since_mark};
}

void Restore(const MainText& m) {
    WriterState& w = W();
    w.char_written = m.char_written;
    w.char_pending = m.char_pending;
    w.para_written = m.para_written;
    w.para_pending = m.para_pending;
    w.section_written = m.section_written;
    w.section_pending = m.section_pending;
    w.char_changed = m.char_changed;
    w.para_changed = m.para_changed;
    w.section_changed = m.section_changed;
    w.text_queue = m.text_queue;
    w.last_text = m.last_text;
    w.table_mode = m.table_mode;
    w.current_cell = m.current_cell;
    w.cells_opened = m.cells_opened;
    w.inside_paragraph = m.inside_paragraph;
    w.back_to_normal = m.back_to_normal;
    w.restore_justification = m.restore_justification;
    w.font_saved = m.font_saved;
    w.saved_font = m.saved_font;
    w.style_begun_since_mark = m.style_begun_since_mark;
}

// Whether the story read next is one bare paragraph mark: a header or footer without text,
// which the capture gave that mark.
bool OnlyABareMark() {
    constexpr int kMarkBytes = 6;  // ESC, GS, the three letters, RS
    int ahead[kMarkBytes + 1] = {};
    const int n = PeekBytes(ahead, kMarkBytes + 1);
    if (n < kMarkBytes || ahead[kMarkBytes - 1] != pvx::kRs || !NextIs(c::HardReturn)) return false;
    return n == kMarkBytes || ahead[kMarkBytes] == 0 || ahead[kMarkBytes] == 1;
}

// One story from the capture queue into the story's text: the number of characters it gave.
int32_t DispatchSubdocumentText(int capture, int story_queue, int mark, int kind) {
    WriterState& w = W();
    MainText main;
    Save(main);
    const SectionProperties sep = w.section_written;
    w.section_written = sep;
    w.section_pending = sep;
    ResetParagraphProperties(w.para_written);
    ResetParagraphProperties(w.para_pending);
    ResetCharacterProperties(w.char_written);
    ResetCharacterProperties(w.char_pending);
    w.char_changed = w.para_changed = w.section_changed = 0;
    w.text_queue = story_queue;
    w.last_text = -1;
    w.table_mode = 0;
    w.current_cell = w.cells_opened = -1;
    w.back_to_normal = w.restore_justification = 0;
    w.inside_paragraph = 0;
    w.font_saved = false;
    w.style_begun_since_mark = false;
    w.mark_chp_held = false;
    ForgetStyleClosing();
    w.subdoc_kind = kind;
    const int32_t start = w.position;

    word6::writer::PushInputSource(capture);
    if (mark != 0) {
        CharacterProperties props = w.char_written;
        props.special = 1;
        AddMarkedCharacter(mark, props);
    }
    w.char_pending.font.Set(0);
    w.char_changed = 1;
    if (OnlyABareMark()) {
        // Nothing gives the mark of an empty story a font of its own: its style formats it,
        // as Word leaves an empty header's mark.
        w.mark_chp_held = true;
        w.mark_chp = CharacterProperties{};
    }
    bool supplied = false;
    for (;;) {
        int b = pvx::InByte();
        if (b == -1 || b == 0 || b == 1) {
            if (supplied || (w.last_text == kParagraphMark && w.position > start)) break;
            // The story ends with a paragraph mark, supplied when it has none.
            supplied = true;
            EndParagraphAtLastCharacter(w.para_pending);
            PushBackRecord(c::HardReturn);
            b = pvx::InByte();
        }
        int ch = -1;
        if (b == pvx::kEsc) {
            pvx::InByte();  // GS
            const int x = pvx::InByte();
            const int y = pvx::InByte();
            const int z = pvx::InByte();
            if (z == -1) continue;
            ch = DispatchIrCode(pvx::CodePack(x, y, z));
        } else if (b >= 32 && b <= 127) {
            w.code = 0;
            ch = b;
        }
        if (ch >= 0) AddCharacter(ch);
        RestoreFont();
        if (supplied && ch == kParagraphMark) break;
    }
    word6::writer::PopInputSource();
    FlushChpx(w.char_written, w.position);
    if (mark == 0) {
        // A header story ends with one more paragraph, in the properties of the story's last
        // one: the codes behind that paragraph's mark close its properties as the story ends,
        // and give the extra paragraph none of their own. Widow control read after the last
        // mark only closed the paragraph before: the added one keeps its style's.
        if (w.para_written.row_end == 0 && w.para_written.in_table.value == 0)
            w.para_pending = w.para_written;
        w.para_pending.widow_control.Off();
        AddCharacter(kParagraphMark);
        FlushChpx(w.char_written, w.position);
    }
    const int32_t count = w.position - start;
    w.subdoc_kind = 0;
    Restore(main);
    w.indents_computed = 0;
    return count;
}

// A story's last paragraph: one more mark, ending a paragraph of no properties.
void FinalMark(int story_queue) {
    WriterState& w = W();
    pvx::QueuePut(kParagraphMark, story_queue);
    ++w.position;
    ParagraphProperties cleared;
    ResetParagraphProperties(cleared);
    FlushPapx(cleared, w.position);
}

int NewStoryQueue() {
    const int q = pvx::QueueNew(kStoryQueue);
    if (q < 0) Word6ExportAbort(8);
    return q;
}

// Every note or annotation of a capture queue, one after the other.
int32_t Notes(int capture, Story story, std::vector<int32_t>& ends, int mark, int kind) {
    WriterState& w = W();
    int& text = w.story_text[story];
    text = NewStoryQueue();
    int32_t count = 0;
    ends.push_back(0);
    while (pvx::QueueLength(capture) > 0) {
        count += DispatchSubdocumentText(capture, text, mark, kind);
        ends.push_back(count);
    }
    FinalMark(text);
    return count + 1;
}

void Headers() {
    WriterState& w = W();
    int& text = w.story_text[kHeaders];
    text = NewStoryQueue();
    w.header_ends.push_back(0);
    int32_t count = 0;
    const int even = w.capture[kEvenHeader];
    while (pvx::QueueLength(even) > 0) {
        for (int k = kEvenHeader; k <= kFirstFooter; ++k) {
            const int q = w.capture[k];
            const int b = pvx::QueueGet(q);
            if (b == -1 || b == 1) continue;  // the section has no story of this kind
            pvx::QueueUnget(b, q);
            const int32_t n = DispatchSubdocumentText(q, text, 0, 1);
            if (n > 1) {
                count += n;
                w.header_ends.push_back(count);
            }
        }
    }
    FinalMark(text);
    w.fib.ccp_hdd = count + 1;
}

void FreeCaptures() {
    for (int& q : W().capture) {
        if (q >= 0) pvx::QueueFree(q);
        q = -1;
    }
}

void WriteStory(Story story) {
    int& q = W().story_text[story];
    if (q < 0) return;
    uint8_t block[4096];
    for (;;) {
        const int32_t n = pvx::QueueGetBytes(q, block, sizeof block);
        if (n <= 0) break;
        StreamWrite(block, n);
    }
    pvx::QueueFree(q);
    q = -1;
}

// The references and their numbers (or annotation records); fc and lcb.
void WriteReferencePlex(const std::vector<int32_t>& refs, bool annotations, int32_t& fc,
                        int32_t& lcb) {
    const FibRecord& f = W().fib;
    fc = StreamTell();
    for (int32_t cp : refs)
        StreamWrite32(cp);
    StreamWrite32(f.fc_mac - kTextStart);
    for (size_t i = 0; i < refs.size(); ++i) {
        if (annotations) {
            const uint8_t zeros[kAnnotationRecord - 4] = {};
            StreamWrite(zeros, sizeof zeros);
            StreamWrite32(-1);  // no bookmark
        } else {
            StreamWrite16(static_cast<int32_t>(i + 1));
        }
    }
    lcb = StreamTell() - fc;
}

// The story ends, then one more: the kind's count and 2.
void WriteTextPlex(const std::vector<int32_t>& ends, int32_t count, int32_t& fc, int32_t& lcb) {
    fc = StreamTell();
    for (int32_t end : ends)
        StreamWrite32(end);
    StreamWrite32(count + 2);
    lcb = StreamTell() - fc;
}

}  // namespace

void DispatchSubdocuments() {
    WriterState& w = W();
    FibRecord& f = w.fib;
    w.position = kTextStart + f.ccp_text;
    if (w.footnotes_used)
        f.ccp_ftn =
            Notes(w.capture[kFootnoteTexts], kFootnotes, w.footnote_ends, kNoteReference, 2);
    if (w.headers_used) Headers();
    if (w.annotations_used) {
        f.ccp_mcr = 0;
        f.ccp_atn = Notes(w.capture[kAnnotationTexts], kAnnotations, w.annotation_ends,
                          kAnnotationReference, 3);
    }
    if (w.endnotes_used)
        f.ccp_edn = Notes(w.capture[kEndnoteTexts], kEndnotes, w.endnote_ends, kNoteReference, 2);
    FreeCaptures();
}

void WriteSubdocumentTexts() {
    WriterState& w = W();
    for (Story s : {kFootnotes, kHeaders, kAnnotations, kEndnotes})
        WriteStory(s);
    FibRecord& f = w.fib;
    f.fc_mac = kTextStart + f.ccp_text + f.ccp_ftn + f.ccp_hdd + f.ccp_mcr + f.ccp_atn + f.ccp_edn +
               (SubdocumentsPresent() ? 1 : 0);
}

void WriteNotePlexes() {
    WriterState& w = W();
    FibRecord& f = w.fib;
    if (w.footnotes_used) {
        WriteReferencePlex(w.footnote_refs, false, f.fc_plcffnd_ref, f.lcb_plcffnd_ref);
        WriteTextPlex(w.footnote_ends, f.ccp_ftn, f.fc_plcffnd_txt, f.lcb_plcffnd_txt);
    }
    if (w.endnotes_used) {
        WriteReferencePlex(w.endnote_refs, false, f.fc_plcfend_ref, f.lcb_plcfend_ref);
        WriteTextPlex(w.endnote_ends, f.ccp_edn, f.fc_plcfend_txt, f.lcb_plcfend_txt);
    }
    if (w.annotations_used) {
        WriteReferencePlex(w.annotation_refs, true, f.fc_plcfand_ref, f.lcb_plcfand_ref);
        WriteTextPlex(w.annotation_ends, f.ccp_atn, f.fc_plcfand_txt, f.lcb_plcfand_txt);
    }
}

void WriteHeaderPlex() {
    WriterState& w = W();
    if (!w.headers_used) return;
    FibRecord& f = w.fib;
    WriteTextPlex(w.header_ends, f.ccp_hdd, f.fc_plcfhdd, f.lcb_plcfhdd);
}

void CloseSubdocuments() {
    FreeCaptures();
    for (int& q : W().story_text) {
        if (q >= 0) pvx::QueueFree(q);
        q = -1;
    }
}

}  // namespace word6::writer
