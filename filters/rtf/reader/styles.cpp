/*
 * Keeps three facts about styles apart: the one in force for the coming text, the one standing
 * open in the output, and the one waiting to be ended. SelectStyle only records the choice and
 * marks kStyleStart pending; WriteStyleStart later turns it into records, ending an open style
 * before it begins the next. EndStyle goes by the open flag in the table, not by the style in
 * force, so it still works after ResetParagraphStyle has cleared the latter. Without a table from
 * AllocStyleTable the lookups find nothing and no style starts.
 */
#include "reader/styles.h"

#include <algorithm>
#include <new>

#include "pvx/catalogue.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "reader/attribute_flush.h"
#include "reader/characters.h"
#include "reader/paragraph_layout.h"
#include "reader/pending.h"
#include "reader/record_out.h"
#include "reader/tab_stops.h"
#include "reader/tokenizer.h"

namespace pvx::rtf {
namespace {

// The bound is the table's full size, not the number of counted styles. The -1 of a failed search
// gives null.
RtfStyle* StyleAt(RtfReader& r, int index) {
    if (!r.styles.table || index < 0 || index >= kStyleRecords) return nullptr;
    return &(*r.styles.table)[static_cast<size_t>(index)];
}

// There is no upper check here, so in_force must be a valid position; SelectStyle takes it from
// FindStyleNumber, whose results stay below the count.
const RtfStyle* StyleInForcePtr(const RtfReader& r) {
    if (!r.styles.table || r.styles.in_force < 0) return nullptr;
    return &(*r.styles.table)[static_cast<size_t>(r.styles.in_force)];
}

constexpr int32_t kAlignmentOrLayout =
    style_flag::kCentred | style_flag::kRight | style_flag::kLayout;

}  // namespace

int AllocStyleTable(RtfReader& r) {
    r.styles = StyleState{};
    // With nothrow a failed allocation leaves the table null, which becomes the return value 8
    // instead of an exception.
    r.styles.table.reset(new (std::nothrow) std::array<RtfStyle, kStyleRecords>());
    return r.styles.table ? 0 : 8;
}

void FreeStyleTable(RtfReader& r) {
    r.styles = StyleState{};
}

int FindStyleNumber(const RtfReader& r, int32_t number) {
    if (!r.styles.table) return -1;
    // Where two styles share a number, the first one is found.
    for (int i = 0; i < r.styles.count; ++i) {
        if ((*r.styles.table)[static_cast<size_t>(i)].number == number) return i;
    }
    return -1;
}

void WriteStyleReference(RtfReader& r, int code, int index) {
    const RtfStyle* s = StyleAt(r, index);
    CodeBegin(code);
    WriteEscapedText(r, s != nullptr ? s->name : "");
    OutByte(kUs);
    ParamDecWord(index);
    CodeEnd();
}

TabList StyleTabStops(const RtfStyle& style) {
    TabList list;
    list.count = std::min(style.tab_count, kStyleTabsMax);
    for (int i = 0; i < list.count; ++i) {
        list.positions[i] = style.tab_positions[i];
        list.kinds[i] = 'N';
    }
    return list;
}

int SelectStyle(RtfReader& r, int, int) {
    int chosen = FindStyleNumber(r, ReadRtfNumber());
    if (chosen < 0) return 0;
    StyleState& s = r.styles;
    // A style in force becomes the waiting one and stays open until WriteStyleStart ends it. With
    // none in force, a waiting style other than the chosen one is ended at once.
    if (s.in_force >= 0) {
        s.waiting = s.in_force;
    } else if (s.waiting >= 0 && s.waiting != chosen) {
        EndStyle(r);
    }
    s.in_force = chosen;
    r.para.style_carried_over = false;
    MarkPending(r, pending::kStyleStart);
    return 0;
}

bool StyleInForce(const RtfReader& r) {
    return StyleInForcePtr(r) != nullptr;
}

int32_t StyleParagraphFlags(const RtfReader& r) {
    const RtfStyle* s = StyleInForcePtr(r);
    return s != nullptr ? s->paragraph_flags : 0;
}

void EndStyle(RtfReader& r) {
    if (!r.styles.table) return;
    // With no style open the index stays -1, StyleAt gives null and nothing is written, so a
    // second call in a row has no effect.
    int index = -1;
    for (int i = 0; i < r.styles.count && index < 0; ++i) {
        if ((*r.styles.table)[static_cast<size_t>(i)].open) index = i;
    }
    RtfStyle* s = StyleAt(r, index);
    if (s == nullptr) return;
    ParagraphState& p = r.para;
    WriteStyleReference(r, codes::NamedFormatEnd, index);
    if (s->character_flags != 0) RemoveStyleAttributes(r, s->character_flags);
    // Only an alignment that is still open is closed. EndCell, for one, writes CenterEnd and
    // clears the flag before it calls here, and a second end code would have no partner.
    if ((s->paragraph_flags & style_flag::kCentred) != 0 && p.centre_open) {
        CodeBare(codes::CenterEnd);
        p.centre_open = false;
    }
    if ((s->paragraph_flags & style_flag::kRight) != 0 && p.flush_right_open) {
        CodeBare(codes::FlushRightEnd);
        p.flush_right_open = false;
        p.right_tab_open = false;
    }
    if ((s->paragraph_flags & style_flag::kJustified) != 0) {
        CodeBare(codes::JustifyLeft);
        r.doc.paragraph_flags &= ~para::kJustified;
        p.full_justification = false;
    }
    CodeBare(codes::NamedFormatCodesEnd);
    s->open = false;
}

void EndWaitingStyle(RtfReader& r) {
    if (r.styles.waiting < 0 || StyleInForce(r)) return;
    EndStyle(r);
    r.styles.waiting = -1;
}

void WriteStyleStart(RtfReader& r) {
    int index = r.styles.in_force;
    RtfStyle* s = StyleAt(r, index);
    // Cleared before the null check, so that a start without a style does not stay pending.
    ClearPending(r, pending::kStyleStart);
    if (s == nullptr) return;
    EndStyle(r);
    WriteStyleReference(r, codes::NamedFormatBegin, index);
    s->open = true;
    if (s->paragraph_flags != 0 || IsPending(r, pending::kLayout)) WriteParagraphLayout(r, true);
    if ((s->paragraph_flags & style_flag::kLayout) != 0 && IsPending(r, pending::kIndents)) {
        WriteStyleIndents(r, s->left_indent, s->first_indent, StyleTabStops(*s));
    }
    if (IsPending(r, pending::kAlignment)) WriteJustification(r, true);
    if (s->character_flags != 0) ApplyStyleAttributes(r, s->character_flags, s->font, s->size);
    // A negative language means that the style sets none; 0 counts as a language and is written.
    if (s->language >= 0) DecRecord(codes::Language, {s->language});
    CodeBare(codes::NamedFormatCodesEnd);
}

void WriteStyleTabs(RtfReader& r) {
    const RtfStyle* s = StyleInForcePtr(r);
    if (s != nullptr && (s->paragraph_flags & style_flag::kTabs) != 0) {
        EmitStyleTabs(r, StyleTabStops(*s));
    }
}

bool StyleIndentsMatch(const RtfReader& r) {
    const RtfStyle* s = StyleInForcePtr(r);
    return s != nullptr && (s->paragraph_flags & style_flag::kLayout) != 0 &&
           s->left_indent == r.para.left_indent && s->first_indent == r.para.first_indent;
}

void ResetParagraphStyle(RtfReader& r) {
    StyleState& s = r.styles;
    if (!StyleInForce(r)) return;
    if ((StyleParagraphFlags(r) & kAlignmentOrLayout) == 0) s.waiting = s.in_force;
    s.in_force = -1;
    // A style that was selected but not yet flushed must not start once it is no longer in force.
    ClearPending(r, pending::kStyleStart);
}

}  // namespace pvx::rtf
