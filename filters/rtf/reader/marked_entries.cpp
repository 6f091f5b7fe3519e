#include "reader/marked_entries.h"

#include <algorithm>

#include "pvx/catalogue.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "reader/characters.h"
#include "reader/control_word.h"
#include "reader/group_state.h"
#include "reader/record_out.h"
#include "reader/skip_group.h"
#include "reader/tables.h"
#include "reader/tokenizer.h"
#include "shared/rtf_keywords.h"

namespace pvx::rtf {
namespace {

constexpr int kIndexEntry = 32;
constexpr int kDeepestContentsLevel = 15;

// A contents entry's level from a \tcl directly behind \tc, 1 without one; kinds count from 0.
int ContentsKind(RtfReader& r) {
    int level = 1;
    int c = NextRtfByte();
    if (c == '\\') {
        if (ReadKeywordId(r) == kw::kTcl) {
            level = ReadRtfNumber();
        } else {
            UnreadKeywordLetters(r);
            UnreadByte('\\');
        }
    } else if (c != -1) {
        UnreadByte(c);
    }
    if (level > 0) --level;
    return std::clamp(level, 0, kDeepestContentsLevel);
}

// Destinations an entry's text cannot hold: they would open a sub-document or a table of
// the document inside the entry's record.
constexpr int kForeignDestinations[] = {
    kw::kFootnote, kw::kHeader,  kw::kHeaderf,    kw::kHeaderl, kw::kHeaderr,   kw::kFooter,
    kw::kFooterf,  kw::kFooterl, kw::kFooterr,    kw::kInfo,    kw::kFonttbl,   kw::kStylesheet,
    kw::kColortbl, kw::kPict,    kw::kAnnotation, kw::kAtnid,   kw::kAtnauthor,
};

// A control word of the entry's text; a destination it cannot hold is passed over whole.
void EntryControlWord(RtfReader& r) {
    int c = NextRtfByte();
    if (c == -1) return;
    UnreadByte(c);
    if (IsLetter(c)) {
        ControlWordArea word;
        ReadWordLetters(word, NextRtfByteBlank);
        int id = LookUpWord(word);
        for (int foreign : kForeignDestinations) {
            if (foreign == id) {
                SkipGroupContent();
                return;
            }
        }
        UnreadWordLetters(word);
    }
    ReadControlWord(r);
}

// Whether the record's text parameter is still empty: nothing stands behind the US of its
// kind. Control words of the entry may have written records into it.
bool NothingAfterKind() {
    int last = OutUnbyte();
    if (last == -1) return false;
    OutByte(last);
    return last == kUs;
}

// Text of the entry ends an annotation that stood around it.
void EndAnnotationAside(RtfReader& r) {
    CharacterState& c = r.chars;
    if (c.table_aside) {
        c.table_aside = false;
        RestoreTableState(r, r.annotation_table);
    }
    c.annotation_mode = false;
}

}  // namespace

void MarkIndexEntryHidden(RtfReader& r, bool hidden) {
    r.entry.hidden = hidden;
}

int ReadMarkedEntry(RtfReader& r, int id, int) {
    EntryState& e = r.entry;
    CharacterState& c = r.chars;
    if (e.in_entry) {  // an entry inside an entry is no entry of its own
        DropKeywordParameter();
        return 0;
    }
    e.in_entry = true;
    e.hidden = false;
    SkipRtfDelimiter();
    bool reopen = c.hidden_open;
    if (reopen) {
        OutByte(kUs);
        CodeEnd();
        c.hidden_open = false;
    }
    if ((c.requested & attr::kHidden) != 0) {
        e.hidden = true;
        if ((c.written & attr::kHidden) == 0) {
            c.requested &= ~attr::kHidden;
            if (GroupSlot* slot = InnermostGroupSlot(r)) slot->requested &= ~attr::kHidden;
        }
    }
    // An entry's text is the entry's, never text of the document: readers show nothing of a
    // "\tc" or "\xe" group, hidden or not, so its text travels in the record.
    e.hidden = true;
    int kind = id == kw::kXe ? kIndexEntry : ContentsKind(r);
    CodeBegin(codes::MarkedTextBegin);
    ParamHexByteUs(kind);
    bool open = true;
    bool first = true;
    int depth = 1;
    for (;;) {
        int ch = NextRtfByte();
        if (ch == -1) break;
        if (ch == '\\') {
            EntryControlWord(r);
            continue;
        }
        if (ch == '{') {
            ++depth;
            continue;
        }
        if (ch == '}') {
            if (--depth == 0) break;
            continue;
        }
        if (ch < 32) continue;
        if (first && !e.hidden) {
            if (!NothingAfterKind()) OutByte(kUs);
            CodeEnd();
            open = false;
        }
        first = false;
        EndAnnotationAside(r);
        if (ch >= 128)
            WriteDocumentByte(r, false, ch);
        else
            OutByte(ch);
    }
    if (open) {
        OutByte(kUs);
        CodeEnd();
        EndAnnotationAside(r);
    }
    HexByteRecord(codes::MarkedTextEnd, kind);
    --r.doc.group_depth;
    PopGroupState(r, false);
    e.in_entry = false;
    if (reopen) {
        CodeBegin(codes::HiddenText);
        c.hidden_open = true;
    }
    return 0;
}

}  // namespace pvx::rtf
