/*
 * Brings the output's character formatting into line with what the RTF input has asked for.
 * CharacterState holds the attributes twice, as requested and as written bits, and a flush writes
 * records for the differences and then makes the two agree. FlushAttributesOff runs before
 * FlushAttributesOn, and other codes may go between them. Hidden and deleted text are records that
 * stay open around their text, so hidden_open and deleted_open track them apart from the bits.
 * Styles write their records directly and set both copies, so that the next flush does not repeat
 * them.
 */
#include "reader/attribute_flush.h"

#include "pvx/catalogue.h"
#include "pvx/char_widths.h"
#include "pvx/stream.h"
#include "reader/characters.h"
#include "reader/font_table.h"
#include "reader/line_layout.h"
#include "reader/pending.h"
#include "reader/tables.h"

namespace pvx::rtf {
namespace {

// Ties an attribute bit to its on and off codes. The flush and the styles each walk a table of
// their own, so a new attribute may need a row in both; all caps and double underline stand in the
// flush table only, and a style's flags for them write nothing.
struct AttributeRecords {
    int32_t bit;
    int on;
    int off;
};

// The attributes the flush writes, in the order it writes them.
constexpr AttributeRecords kFlushOrder[] = {
    {attr::kBold, codes::BoldOn, codes::BoldOff},
    {attr::kUnderline, codes::UnderlineOn, codes::UnderlineOff},
    {attr::kItalic, codes::ItalicOn, codes::ItalicOff},
    {attr::kStrikeout, codes::StrikeoutOn, codes::StrikeoutOff},
    {attr::kRevised, codes::RedlineOn, codes::RedlineOff},
    {attr::kShadow, codes::ShadowOn, codes::ShadowOff},
    {attr::kSmallCaps, codes::SmallCapsOn, codes::SmallCapsOff},
    {attr::kAllCaps, codes::AllCapsOn, codes::AllCapsOff},
    {attr::kSuperscript, codes::SuperscriptOn, codes::SuperscriptOff},
    {attr::kSubscript, codes::SubscriptOn, codes::SubscriptOff},
    {attr::kDoubleUnderline, codes::DoubleUnderlineOn, codes::DoubleUnderlineOff},
    {attr::kOutline, codes::OutlineOn, codes::OutlineOff},
};

// The attributes a style may carry, in the order its start and end write them.
constexpr AttributeRecords kStyleOrder[] = {
    {attr::kBold, codes::BoldOn, codes::BoldOff},
    {attr::kUnderline, codes::UnderlineOn, codes::UnderlineOff},
    {attr::kItalic, codes::ItalicOn, codes::ItalicOff},
    {attr::kStrikeout, codes::StrikeoutOn, codes::StrikeoutOff},
    {attr::kRevised, codes::RedlineOn, codes::RedlineOff},
    {attr::kShadow, codes::ShadowOn, codes::ShadowOff},
    {attr::kSmallCaps, codes::SmallCapsOn, codes::SmallCapsOff},
    {attr::kSubscript, codes::SubscriptOn, codes::SubscriptOff},
    {attr::kSuperscript, codes::SuperscriptOn, codes::SuperscriptOff},
    {attr::kOutline, codes::OutlineOn, codes::OutlineOff},
};

// A bit that is the same in both copies is neither turned off nor turned on, so it needs no
// record.
bool TurnedOff(const CharacterState& c, int32_t bit) {
    return (c.written & bit) != 0 && (c.requested & bit) == 0;
}
bool TurnedOn(const CharacterState& c, int32_t bit) {
    return (c.requested & bit) != 0 && (c.written & bit) == 0;
}

// Ends a record that CodeBegin left open while text was written into it. Call it only while such a
// record is open, and clear its open flag afterwards.
void CloseWrapper() {
    OutByte(kUs);
    CodeEnd();
}

// Ends hidden text. A wrapper that holds nothing is taken back whole instead of closed.
void EndHidden(RtfReader& r) {
    CharacterState& c = r.chars;
    if (!TurnedOff(c, attr::kHidden) || c.annotation_mode) return;
    if (c.hidden_open) {
        // The last five output bytes are taken back, newest first, and compared with the opening
        // in reverse. If they match, nothing was written since the wrapper opened, and leaving
        // them out removes it. Otherwise, or when fewer than five could be taken, they are put
        // back in their old order and the wrapper is closed.
        const int code = codes::HiddenText;
        const int opening[5] = {kEsc, kGs, CodeLetter(code, 0), CodeLetter(code, 1),
                                CodeLetter(code, 2)};
        int taken[5];
        int count = 0;
        while (count < 5) {
            int b = OutUnbyte();
            if (b == -1) break;
            taken[count++] = b;
        }
        bool empty = count == 5;
        for (int i = 0; i < count && empty; ++i)
            empty = taken[i] == opening[4 - i];
        if (!empty) {
            for (int i = count - 1; i >= 0; --i)
                OutByte(taken[i]);
            CloseWrapper();
        }
        c.hidden_open = false;
        RestoreLineWidth(r);
    }
    c.written &= ~attr::kHidden;
}

void EndDeleted(RtfReader& r) {
    CharacterState& c = r.chars;
    if (!TurnedOff(c, attr::kDeleted)) return;
    if (c.deleted_open) CloseWrapper();
    c.deleted_open = false;
    c.written &= ~attr::kDeleted;
}

const char* FaceForWidths(const RtfReader& r) {
    const char* face = FontFaceName(r, r.chars.mapped_font);
    return face != nullptr ? face : kFallbackFace;
}

// Whole points, half up.
int PointsOfHalfPoints(int32_t half_points) {
    // 25 half points give 260 / 20 = 13, and 24 give 250 / 20 = 12.
    return (half_points * 10 + 10) / 20;
}

}  // namespace

// The limits themselves do not count: 128, 0, 0 gives 4, while 200, 40, 0 gives 4 + 2 + 8 = 14.
int PaletteNumber(int32_t red, int32_t green, int32_t blue) {
    int n = 0;
    if (red > 32) n |= 4;
    if (green > 32) n |= 2;
    if (blue > 32) n |= 1;
    if (red > 128 || green > 128 || blue > 128) n |= 8;
    return n;
}

void WriteFontChangeRecord(const RtfReader& r, int32_t old_font, int32_t rtf_font,
                           int32_t mapped_font, int32_t size) {
    bool mapped = FontMapInUse(r);
    if (size <= 0) size = 24;
    // The pitch falls as the size grows: 24 half points give 10 and 12 give 20. Above 240 the
    // division gives 0, which is raised to 1 when written.
    int32_t pitch = 240 / size;
    CodeBegin(codes::FontChange);
    ParamDecWord(10);
    ParamDecWord(old_font);
    ParamDecWord(pitch < 1 ? 1 : pitch);
    ParamDecWord(mapped ? mapped_font : rtf_font);
    ParamDecWord(size * 10);
    // Every FontChange carries a face; with a map it is the map line's name (empty when no
    // line has the number).
    const char* face = mapped ? FontFaceName(r, mapped_font) : FontIndexName(r, mapped_font);
    WriteNameParameter(r.charset, face != nullptr ? face : "");
    CodeEnd();
}

// Leaves written_font and written_size alone. The record names the old font, so callers update
// both only after this returns.
void WriteFontChange(RtfReader& r, int width_style) {
    CharacterState& c = r.chars;
    int32_t size = c.size > 0 ? c.size : 24;
    WriteFontChangeRecord(r, r.doc.written_font, c.rtf_font, c.mapped_font, size);
    FontWidthsSelect(FaceForWidths(r), PointsOfHalfPoints(size), width_style);
}

void FlushAttributesOff(RtfReader& r) {
    CharacterState& c = r.chars;
    EndHidden(r);
    for (const AttributeRecords& a : kFlushOrder) {
        if (!TurnedOff(c, a.bit)) continue;
        CodeBare(a.off);
        c.written &= ~a.bit;
    }
    EndDeleted(r);
    if (c.annotation_ended && c.hidden_open) {
        // Reached only if EndHidden left the wrapper open. The annotation's table is left first,
        // so that whatever LeaveTable writes stays inside the wrapper; only then does the table
        // state saved by FlushAttributesOn come back.
        if (c.table_aside && r.table.in_table) LeaveTable(r);
        CloseWrapper();
        c.hidden_open = false;
        if (c.table_aside) {
            c.table_aside = false;
            RestoreTableState(r, r.annotation_table);
        }
        c.annotation_ended = false;
    }
}

void FlushAttributesOn(RtfReader& r) {
    CharacterState& c = r.chars;
    // An annotation is carried as hidden text. Its wrapper opens before the other records of this
    // flush, so they fall inside it, and the surrounding table's state is saved until the
    // annotation ends.
    if (c.annotation_mode && !c.hidden_open) {
        c.table_aside = true;
        SaveTableState(r, r.annotation_table);
        CodeBegin(codes::HiddenText);
        c.requested |= attr::kHidden;
        c.hidden_open = true;
        SaveLineWidth(r);
    }
    EndHidden(r);
    EndDeleted(r);
    int width_style = 0;
    for (const AttributeRecords& a : kFlushOrder) {
        if (((c.requested ^ c.written) & a.bit) == 0) continue;
        bool on = (c.requested & a.bit) != 0;
        CodeBare(on ? a.on : a.off);
        if (on && a.bit == attr::kBold) width_style |= kFontBold;
        if (on && a.bit == attr::kItalic) width_style |= kFontItalic;
    }
    if (c.size != c.written_size || c.mapped_font != r.doc.written_font) {
        WriteFontChange(r, width_style);
        c.written_size = c.size;
        r.doc.written_font = c.mapped_font;
    }
    RtfColorTable& colors = r.colors;
    // SetTextColor accepts a number equal to the count, which has no finished entry. It writes
    // nothing here, and since colors.written stays as it was, the next flush compares it again.
    if (colors.requested != colors.written && colors.requested < colors.count) {
        if (colors.requested < 0) {
            CodeBare(codes::ColorOff);
        } else {
            const RtfColor& e = colors.entries[colors.requested];
            CodeBegin(codes::ColorOn);
            ParamDecWord(PaletteNumber(e.red, e.green, e.blue));
            ParamDecWord(e.red);
            ParamDecWord(e.green);
            ParamDecWord(e.blue);
            CodeEnd();
        }
        colors.written = colors.requested;
    }
    // No written copy of the language is compared, so the record goes out at each flush while a
    // language is set; -1, as \plain leaves it, means none.
    if (c.language >= 0) {
        CodeBegin(codes::Language);
        ParamDecWord(c.language);
        CodeEnd();
    }
    // Opened after the font and colour records, so these stay outside the wrapper and EndHidden
    // can recognise one that received no text.
    if (TurnedOn(c, attr::kHidden) && !c.annotation_mode && !c.hidden_open) {
        CodeBegin(codes::HiddenText);
        c.hidden_open = true;
        SaveLineWidth(r);
    }
    if (TurnedOn(c, attr::kDeleted) && !c.deleted_open) {
        CodeBegin(codes::DeletedText);
        c.deleted_open = true;
    }
    // Must come last, since the tests above compare against the old written bits.
    c.written = c.requested;
}

void ApplyStyleAttributes(RtfReader& r, int32_t flags, int32_t font, int32_t size) {
    CharacterState& c = r.chars;
    int width_style = 0;
    for (const AttributeRecords& a : kStyleOrder) {
        if ((flags & a.bit) == 0) continue;
        // Setting both copies keeps the next flush from writing the same on record again.
        c.requested |= a.bit;
        c.written |= a.bit;
        CodeBare(a.on);
        if (a.bit == attr::kBold) width_style |= kFontBold;
        if (a.bit == attr::kItalic) width_style |= kFontItalic;
    }
    if ((flags & attr::kMarkers) == 0) return;
    int32_t saved_size = c.size;
    int32_t saved_mapped = c.mapped_font;
    int32_t saved_rtf = c.rtf_font;
    if ((flags & attr::kStyleFont) != 0 && font != -1) {
        c.requested |= attr::kStyleFont;
        c.written |= attr::kStyleFont;
        c.rtf_font = font;
        c.mapped_font = FontNumberToIndex(r, font);
    }
    if ((flags & attr::kStyleSize) != 0 && size != -1) {
        c.requested |= attr::kStyleSize;
        c.written |= attr::kStyleSize;
        if (size > 0) c.size = size;
    }
    WriteFontChange(r, width_style);
    c.written_size = c.size;
    r.doc.written_font = c.mapped_font;
    // The style's font and size were only lent to WriteFontChange. With text at 24 and a style at
    // 48, written_size is now 48 and size is 24 again, so the pending flush writes a change back
    // to 24 unless 48 is requested before it.
    c.size = saved_size;
    c.mapped_font = saved_mapped;
    c.rtf_font = saved_rtf;
    if (c.size != c.written_size || c.mapped_font != r.doc.written_font) {
        MarkPending(r, pending::kAttributes);
    }
}

void RemoveStyleAttributes(RtfReader& r, int32_t flags) {
    CharacterState& c = r.chars;
    for (const AttributeRecords& a : kStyleOrder) {
        if ((flags & a.bit) == 0) continue;
        c.requested &= ~a.bit;
        c.written &= ~a.bit;
        CodeBare(a.off);
        // Style 0 has neither the bold nor the italic bit, so line breaking goes back to plain
        // widths without a FontChange record.
        if (a.bit == attr::kBold || a.bit == attr::kItalic) {
            FontWidthsSelect(FaceForWidths(r), PointsOfHalfPoints(c.size), 0);
        }
    }
}

// Unlike EndHidden, this closes the wrapper even when it is empty and does not look at
// annotation_mode. Clearing the written bit keeps the next flush from ending the same text twice.
void EndHiddenAtBreak(RtfReader& r) {
    CharacterState& c = r.chars;
    if (!TurnedOff(c, attr::kHidden)) return;
    c.written &= ~attr::kHidden;
    if (c.hidden_open) CloseWrapper();
    c.hidden_open = false;
}

// Closes whatever is open, requested or not. Flags and written bits are both cleared because
// FlushAttributesOn reopens a wrapper only when its flag is false and its bit counts as unwritten.
void CloseWrappersAtBoundary(RtfReader& r) {
    CharacterState& c = r.chars;
    if (c.hidden_open) {
        CloseWrapper();
        c.hidden_open = false;
        RestoreLineWidth(r);
    }
    if (c.deleted_open) CloseWrapper();
    c.deleted_open = false;
    c.written &= ~(attr::kHidden | attr::kDeleted);
}

// Leaves the written bits as they are, so it does not prepare a wrapper to be reopened. Calling it
// with nothing open writes nothing.
void CloseOpenWrappers(RtfReader& r) {
    CharacterState& c = r.chars;
    if (c.hidden_open) CloseWrapper();
    if (c.deleted_open) CloseWrapper();
    c.hidden_open = false;
    c.deleted_open = false;
}

}  // namespace pvx::rtf
