/*
 * Reads style definitions into StyleDefinition values and hands each to WriteStyle, and follows
 * the records that switch styles in the text. A definition's end is found by reading its nested
 * records one by one, with each reader leaving the input just behind its own record. For switches,
 * the handlers set the style name, the paragraph flags and in_style_codes, which stays set until
 * the record that ends the style's codes. Footnotes share this path: their style is written once,
 * either from a definition in the input or when a footnote first needs it.
 */
#include "writer/styles.h"

#include <algorithm>
#include <array>
#include <string>

#include "pvx/catalogue.h"
#include "pvx/lookahead.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "pvx/tabs.h"
#include "writer/dispatch.h"
#include "writer/fonts.h"
#include "writer/handlers.h"
#include "writer/params.h"
#include "writer/sections.h"
#include "writer/tabs.h"
#include "writer/text_chars.h"

namespace pvx::tarnly::writer {

namespace {

namespace c = codes;

// A size, not a length: ReadTextParam keeps at most 32 bytes of the name.
constexpr size_t kNameParam = 33;
constexpr char kFootnoteStyle[] = "Footnote";
constexpr char kFaceUnknown[] = "Times Roman";
constexpr int32_t kStyleOwnStops = 36;
constexpr int32_t kFlushRightKind = 10;

// What one definition is built from, besides the style itself.
struct DefinitionRun {
    // Once a ruler has been read, tab stop tables in the same run of definitions are passed over,
    // so they do not replace its stops.
    bool ruler_read = false;  // within a run of definitions one behind the other
};

void TakeStops(StyleDefinition& s, int count, const int32_t* positions, const char* kinds,
               const uint8_t* leaders) {
    // A later ruler replaces the stops of an earlier one. Stops of kind V are left out and take no
    // place: the kinds L, V, R give two stops. The break flags change only if a stop remains.
    s.tab_count = 0;
    for (int i = 0; i < count && s.tab_count < kMaxStyleStops; ++i) {
        if (kinds[i] == 'V') continue;
        s.tabs[static_cast<size_t>(s.tab_count++)] = {TabKind(kinds[i], leaders[i]), positions[i]};
    }
    if (s.tab_count > 0) s.break_flags = kStyleOwnStops;
}

void DefinitionIndent(StyleDefinition& s, int code) {
    int32_t first = 0;
    int32_t left = 0;
    int32_t right = 0;
    ScanParagraphFormatExact(0, &first, &left, &right, code);
    // Equal values are one indent for all lines: 720 and 720 set indent_all to 720. With 0 and 720
    // the first line and the rest are set apart. If either is negative, both are left as they
    // were.
    if (first >= 0 && left >= 0) {
        if (first == left) {
            s.indent_all = left;
        } else {
            s.indent_first = first;
            s.indent_left = left;
        }
    }
    // An equal indent on both sides, other than 0, marks the style with 16, which WriteStyle
    // writes as alignment 1.
    if (right == first && first != 0) s.alignment = 16;
    s.indent_right = right;
}

// One record inside a definition, its code read.
void DefinitionCode(TarnlyWriter& w, StyleDefinition& s, DefinitionRun& run, int code,
                    bool& indent_seen) {
    // A case that leaves by break has its record's remaining bytes skipped at the end. A case
    // whose reader has already taken the whole record must return instead, or CodeSkip would
    // swallow what comes next.
    switch (code) {
        case c::JustifyRight:
            s.alignment = 2;
            break;
        case c::JustifyCenter:
        case c::CenterBegin:
            s.alignment = 4;
            break;
        case c::JustifyFull:
            s.alignment = 8;
            break;
        case c::JustifyLeft:
            s.alignment = 1;
            break;
        case c::FlushRightBegin:
            if (ParamDecRead() == kFlushRightKind) s.alignment = 2;
            break;
        case c::Indent:
        case c::MarginRelease:
        case c::DoubleIndent:
        case c::RightIndent:
        case c::FirstLineIndent:
            // Only the first indent record of a definition counts; later ones are skipped, or they
            // would overwrite its values.
            if (!indent_seen) DefinitionIndent(s, code);
            indent_seen = true;
            break;
        case c::LineSpacing: {
            ParamDec(w);
            const int32_t half_lines = ParamDec(w);
            const int32_t twips = ParamDec(w);
            // Without a size in twips the spacing comes from half lines: 3 gives kind 34 and 3 *
            // 240 = 720. The product is formed in 64 bits and capped, so a huge number cannot
            // overflow. A size in twips is taken as it is, with kind 40.
            if (twips == 0) {
                s.spacing_kind = half_lines == 2   ? 33
                                 : half_lines == 3 ? 34
                                 : half_lines == 4 ? 36
                                                   : 40;
                s.spacing_value =
                    static_cast<int32_t>(std::min<int64_t>(int64_t{half_lines} * 240, INT32_MAX));
            } else {
                s.spacing_kind = 40;
                s.spacing_value = twips;
            }
            break;
        }
        case c::SpaceBefore:
            s.space_before = ParamDec(w);
            break;
        case c::SpaceAfter:
            s.space_after = ParamDec(w);
            break;
        case c::FontChange: {
            int32_t size = 0;
            int32_t number = 0;
            int32_t twips = 0;
            ReadFontParams(w, size, number, twips);
            const int font = FindFont(w, number);
            // A number that matches no known font falls back to a fixed face; the size is still
            // taken from the record.
            s.face_name = font >= 0 ? w.fonts[static_cast<size_t>(font)].name : kFaceUnknown;
            s.font_size = twips;
            break;
        }
        case c::ColorOn: {
            int32_t red = 0;
            int32_t green = 0;
            int32_t blue = 0;
            ReadColorParams(w, red, green, blue);
            // Each part is either off or full, with red in the lowest byte: red 128, green 0 and
            // blue 5 give 0xFF00FF.
            s.color =
                (red != 0 ? 0xFF : 0) | (green != 0 ? 0xFF00 : 0) | (blue != 0 ? 0xFF0000 : 0);
            break;
        }
        case c::TabStopScale: {
            std::array<int32_t, kTabStopsMax> positions{};
            std::array<char, kTabStopsMax> kinds{};
            std::array<uint8_t, kTabStopsMax> leaders{};
            int kind = 0;
            int count = 0;
            ReadRulerCode(&kind, &count, positions.data(), kinds.data(), leaders.data(), nullptr,
                          kTabStopsMax);
            TakeStops(s, count, positions.data(), kinds.data(), leaders.data());
            run.ruler_read = true;
            return;  // the ruler's reader took the record and a table behind it
        }
        case c::TabStopTable:
            if (run.ruler_read) break;
            ReadTabStopCodes(code);
            TakeStops(s, Tabs().count, Tabs().positions, Tabs().kinds, Tabs().leaders);
            return;
        default:
            break;
    }
    CodeSkip();
}

// The records of one definition, up to its end.
void ReadDefinition(TarnlyWriter& w, StyleDefinition& s, DefinitionRun& run) {
    // Starts afresh for each definition, unlike ruler_read, which lasts for the whole run.
    bool indent_seen = false;
    for (;;) {
        // A nested record starts with ESC, GS and three letters; other bytes are passed over. The
        // RS that ends the definition is used up here, so that the caller stands right behind it.
        // The end of the input also ends the definition, and what was read so far is kept.
        int b = InByte();
        if (b == -1 || b == kRs) return;
        if (b != kEsc) continue;
        b = InByte();
        if (b == -1 || b == kRs) return;
        if (b != kGs) continue;
        int letters[3] = {};
        for (int& l : letters) {
            l = InByte();
            if (l == -1) return;
        }
        const int code = CodePack(letters[0], letters[1], letters[2]);
        if (code == c::NamedFormatOffCodes) {
            CodeSkip();  // its own end
            CodeSkip();  // the codes that end the style, and the definition's end
            return;
        }
        // A JustifyRight among the style's codes makes it right-aligned, as the other
        // alignments do.
        if (!IsLayoutCode(code) && code != c::JustifyRight) {
            CodeSkip();
            continue;
        }
        DefinitionCode(w, s, run, code, indent_seen);
    }
}

// The name a style goes by in this document: "Body Text" stays as it is, so that a reader
// takes it as the document's own default style.
std::string NameOf(TarnlyWriter& w) {
    std::string raw;
    ReadTextParam(w, raw, kNameParam);
    return StyleNameOf(raw);
}

}  // namespace

// Clears the flag whichever way the footnote style came about, so that SwitchStyleForFootnote does
// not write a second definition.
void StyleForFootnote(TarnlyWriter& w, StyleDefinition& style) {
    style.special_text = "<*:>";
    style.special_c = 256;
    w.footnote_definition_needed = false;
}

// Takes a whole run of definitions in one call, so that they share one DefinitionRun. If another
// follows directly, its five opening bytes (ESC, GS and three letters) are read off, which leaves
// the input at its name, where the dispatch would have left it.
int HandleNamedFormatDefinition(TarnlyWriter& w) {
    DefinitionRun run;
    for (;;) {
        StyleDefinition s;
        s.name = NameOf(w);
        ReadDefinition(w, s, run);
        if (s.name == kFootnoteStyle) StyleForFootnote(w, s);
        WriteStyle(w, s);
        if (CodeIs(c::NamedFormatDefinition) != 0) break;
        for (int i = 0; i < 5; ++i)
            InByte();
    }
    return w.handler_status;
}

// At the start of a paragraph the style is the paragraph's own: its name is taken, and the pending
// and captured indents are cleared so that none of the style before carries over. Later in a
// paragraph it only opens a range. When called for a footnote there is no record in the input, so
// neither the name is read nor anything skipped, which would eat document text.
int HandleNamedFormatBegin(TarnlyWriter& w) {
    FormatState& s = w.state;
    if (s.paragraph_start) {
        if (!w.switch_for_footnote) {
            s.style_name = NameOf(w);
            w.in_style_codes = true;
        }
        s.paragraph_start = false;
        s.style_range_open = false;
        s.pending_left_indent = 0;
        s.pending_right_indent = 0;
        w.para.style_indent_captured = false;
        w.para.style_indent_first = w.para.style_indent_left = w.para.style_indent_right = 0;
        w.para.style_switch_pending = true;
    } else {
        s.style_range_open = true;
    }
    if (!w.switch_for_footnote) CodeSkip();
    return w.handler_status;
}

int HandleNamedFormatEnd(TarnlyWriter& w) {
    // For a style on a whole paragraph, codes follow here too, up to the record that
    // HandleNamedFormatCodesEnd takes; a range has none to mark.
    if (!w.state.style_range_open) w.in_style_codes = true;
    CodeSkip();
    return w.handler_status;
}

int HandleNamedFormatCodesEnd(TarnlyWriter& w) {
    w.in_style_codes = false;
    CodeSkip();
    return w.handler_status;
}

void SwitchStyleForFootnote(TarnlyWriter& w) {
    // The definition is written before the first use, and only if the input has not brought one.
    if (w.footnote_definition_needed) {
        StyleDefinition s;
        s.name = kFootnoteStyle;
        StyleForFootnote(w, s);
        WriteStyle(w, s);
    }
    w.state.style_name = kFootnoteStyle;
    // While this is set, HandleNamedFormatBegin leaves the input alone and keeps the name given
    // above. It must be cleared again at once, or the next real record would be neither read nor
    // skipped.
    w.switch_for_footnote = true;
    HandleNamedFormatBegin(w);
    w.switch_for_footnote = false;
}

}  // namespace pvx::tarnly::writer
