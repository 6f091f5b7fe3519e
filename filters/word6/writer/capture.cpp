// Capturing the stories of the main text: headers and footers by kind, one group per section,
// notes and annotations each followed by a 0 byte, with the reference characters left in the
// main text.
#include <string>

#include "pvx/catalogue.h"
#include "pvx/queue.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "writer/disk_pages.h"
#include "writer/input.h"
#include "writer/subdocuments.h"
#include "writer/text_driver.h"
#include "writer/writer_main.h"
#include "writer/writer_state.h"

namespace word6::writer {
namespace {

namespace c = pvx::codes;

constexpr int32_t kCaptureQueue = 1024;
constexpr int kNoteReference = 2;
constexpr int kAnnotationReference = 5;

// The header bit of each header and footer queue.
constexpr uint8_t kHeaderBits[] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20};

int NewQueue() {
    const int q = pvx::QueueNew(kCaptureQueue);
    if (q < 0) Word6ExportAbort(8);
    return q;
}

int& Capture(int kind) {
    int& q = W().capture[kind];
    if (q < 0) q = NewQueue();
    return q;
}

void Put(int queue, int byte) {
    if (pvx::QueuePut(byte, queue) != 0) Word6ExportAbort(8);
}

void PutBytes(int queue, const std::string& bytes) {
    for (unsigned char b : bytes)
        Put(queue, b);
}

// The letters of a record's head after its ESC: GS and three code characters; the code, or
// -1 when the input ends.
int ReadHead(std::string& into) {
    int head[4] = {};
    for (int& b : head) {
        b = pvx::InByte();
        if (b == -1) return -1;
        into += static_cast<char>(b);
    }
    return pvx::CodePack(head[1], head[2], head[3]);
}

// The rest of a record whose head was read, nested records whole, into the string.
void ReadRecordRest(std::string& into) {
    for (int depth = 1; depth > 0;) {
        const int b = pvx::InByte();
        if (b == -1) return;
        into += static_cast<char>(b);
        if (b == pvx::kEsc) ++depth;
        if (b == pvx::kRs) --depth;
    }
}

// Copies the input up to the record of one of the two codes (which is read to its letters),
// other records whole. Whether it was found before the end of the input.
bool CopyUpTo(int queue, int first, int second) {
    for (;;) {
        const int b = pvx::InByte();
        if (b == -1) return false;
        if (b != pvx::kEsc) {
            Put(queue, b);
            continue;
        }
        std::string record(1, static_cast<char>(b));
        const int code = ReadHead(record);
        if (code == first || code == second) return true;
        if (code != -1) ReadRecordRest(record);
        PutBytes(queue, record);
        if (code == -1) return false;
    }
}

bool NextIsHeaderOrFooter() {
    return NextIs(c::HeaderBegin) || NextIs(c::FooterBegin);
}

// A header or footer that follows at once loses its parameters (it joins this one's group),
// and gets a paragraph end when its text is empty.
void PrepareNextHeader() {
    if (!NextIsHeaderOrFooter()) return;
    std::string head(1, static_cast<char>(pvx::InByte()));
    const int code = ReadHead(head);
    pvx::CodeSkip();
    if (NextIs(c::HeaderFooterEnd)) PushBackRecord(c::HardReturn);
    PushBack(head + static_cast<char>(pvx::kUs) + static_cast<char>(pvx::kRs));
    (void)code;
}

// Whether the group of headers and footers ends here: it goes on when another header or
// footer comes before any text; the records read before that one are dropped then, so that
// they make no section of their own.
bool HeaderGroupEnds() {
    if (NextIsHeaderOrFooter()) return false;
    std::string ahead;
    int depth = 0;
    for (;;) {
        const int b = pvx::InByte();
        if (b == -1) {
            PushBack(ahead);
            PushBackRecord(c::HardReturn);
            return true;
        }
        if (b == pvx::kEsc) {
            std::string head(1, static_cast<char>(b));
            const int code = ReadHead(head);
            if (code == c::HeaderBegin || code == c::FooterBegin) {
                PushBack(head);
                return false;
            }
            ahead += head;
            if (code == -1) continue;
            ++depth;
            if (code == c::HardReturn || code == c::PageNumber || code == c::HiddenText) break;
            continue;
        }
        ahead += static_cast<char>(b);
        if (b == pvx::kRs && depth > 0) --depth;
        const bool letter =
            (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9');
        if (letter && depth == 0) break;
    }
    PushBack(ahead);
    return true;
}

int HeaderOrFooter(int code) {
    WriterState& w = W();
    const bool header = code == c::HeaderBegin;
    pvx::CodeSkip();
    if (NextIs(c::HeaderFooterEnd)) PushBackRecord(c::HardReturn);
    w.headers_used = true;
    for (int k = kEvenHeader; k <= kFirstFooter; ++k)
        Capture(k);
    const int temp = NewQueue();
    const bool ended = CopyUpTo(temp, c::HeaderFooterEnd, c::HeaderFooterEnd);
    int selection = 0;
    int kind = 0;
    if (ended) {
        pvx::ParamDecRead();
        selection = pvx::ParamHexRead();
        pvx::ParamDecRead();
        kind = pvx::ParamDecRead();
    }
    // Without its end the text is kept as the page header or footer of every page.
    SectionProperties& sep = w.section_pending;
    int queue = 0;
    if (kind == 1) {
        queue = header ? kFirstHeader : kFirstFooter;
        sep.title_page.Set(1);
    } else if (selection >= 16 && selection <= 19) {
        queue = header ? kEvenHeader : kEvenFooter;
        w.dop.facing_pages = 1;
        if (kind == 2) sep.title_page.Set(1);
    } else {
        queue = header ? kOddHeader : kOddFooter;
        if (kind == 2) sep.title_page.Set(1);
    }
    sep.header_set.Set(static_cast<uint8_t>(sep.header_set.value | kHeaderBits[queue]));
    if (ended) pvx::CodeSkip();
    PrepareNextHeader();
    const bool group_ends = HeaderGroupEnds();
    for (int b = pvx::QueueGet(temp); b != -1; b = pvx::QueueGet(temp))
        Put(w.capture[queue], b);
    pvx::QueueFree(temp);
    if (group_ends) {
        for (int k :
             {kFirstHeader, kEvenHeader, kOddHeader, kFirstFooter, kEvenFooter, kOddFooter}) {
            const bool defined = (sep.header_set.value & kHeaderBits[k]) != 0;
            Put(w.capture[k], defined ? 0 : 1);
        }
    }
    pvx::UnreadByte(pvx::kRs);
    return 1;
}

// The reference character of a note or annotation, in a run of its own.
void Reference(std::vector<int32_t>& refs, int character) {
    WriterState& w = W();
    SettleCharacterRun();
    refs.push_back(w.position - kTextStart);
    CharacterProperties props = w.char_written;
    props.special = 1;
    AddMarkedCharacter(character, props);
}

int Note(int code) {
    WriterState& w = W();
    bool footnote = true;
    if (code == c::FootnoteBegin) {
        const int kind = pvx::ParamHexRead();
        footnote = kind == 0 || kind == 1 || kind == -1;
    }
    pvx::CodeSkip();
    const int queue = Capture(footnote ? kFootnoteTexts : kEndnoteTexts);
    CopyUpTo(queue, c::FootnoteEnd, c::FootnoteEndAlt);
    pvx::CodeSkip();
    Put(queue, 0);
    (footnote ? w.footnotes_used : w.endnotes_used) = true;
    Reference(footnote ? w.footnote_refs : w.endnote_refs, kNoteReference);
    pvx::UnreadByte(pvx::kRs);
    return 0;
}

// Hidden text: its parameter, records and all, becomes an annotation.
int Annotation() {
    WriterState& w = W();
    const int queue = Capture(kAnnotationTexts);
    for (int depth = 0;;) {
        const int b = pvx::InByte();
        if (b == -1) break;
        if (depth == 0 && (b == pvx::kUs || b == pvx::kRs)) {
            if (b == pvx::kRs) pvx::UnreadByte(b);
            break;
        }
        if (b == pvx::kEsc) ++depth;
        if (b == pvx::kRs) --depth;
        Put(queue, b);
    }
    Put(queue, 0);
    w.annotations_used = true;
    Reference(w.annotation_refs, kAnnotationReference);
    return 0;
}

}  // namespace

int CaptureSubdocument(int code) {
    switch (code) {
        case c::HeaderBegin:
        case c::FooterBegin:
            return HeaderOrFooter(code);
        case c::FootnoteBegin:
        case c::FootnoteBeginAlt:
            return Note(code);
        case c::HiddenText:
            return Annotation();
        default:  // the end of a story met on its own
            return 0;
    }
}

bool SubdocumentsPresent() {
    const WriterState& w = W();
    return w.headers_used || w.footnotes_used || w.endnotes_used || w.annotations_used;
}

}  // namespace word6::writer
