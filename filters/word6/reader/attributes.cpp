// Character attributes as on and off records, with the attributes last written kept so that
// a font, size or language already in effect is not written again.
#include <algorithm>
#include <iterator>
#include <vector>

#include "pvx/catalogue.h"
#include "pvx/char_widths.h"
#include "pvx/queue.h"
#include "pvx/run.h"
#include "pvx/stream.h"
#include "reader_state.h"
#include "records_out.h"
#include "tables.h"
#include "word6_shared.h"
#include "writers.h"

namespace word6::reader {
namespace codes = pvx::codes;
namespace {

// What the output has in effect at this point. The writers below record their change here as they
// put it out, and the setters for font, size and language compare against it; a record written
// past them would leave the two out of step.
pvx::PerRun<CharacterState> g_state;
pvx::PerRun<HiddenParagraph> g_hidden;

// The first of the three records that gives the field.
const Given<int32_t>* FirstGiven(Given<int32_t> CharacterProperties::*field,
                                 const CharacterProperties* a, const CharacterProperties* b,
                                 const CharacterProperties* c) {
    // The order of the arguments is the order of precedence, and null records are passed over. The
    // result points into the caller's record and lasts no longer than that does.
    for (const CharacterProperties* r : {a, b, c})
        if (r && (r->*field).set) return &(r->*field);
    return nullptr;
}

// Whether the first style record that gives the attribute has it on: a run that turns it off
// gives it back at its end only then.
bool StyleTurnsOn(Given<uint8_t> CharacterProperties::*field, const CharacterProperties* cs,
                  const CharacterProperties* ps) {
    // A character style that gives the attribute settles it even when it says off: off in cs and
    // on in ps yields false.
    for (const CharacterProperties* r : {cs, ps})
        if (r && (r->*field).set) return (r->*field).v != 0;
    return false;
}

// For attributes whose codes take no parameters. Bold, italic and strikeout use it for their off
// code alone, so the 0 they pass as on_code is not written.
void Plain(uint8_t& state, bool on, int on_code, int off_code) {
    pvx::CodeBare(on ? on_code : off_code);
    state = on ? 1 : 0;
}

void BoldWrite(bool on) {
    if (on) {
        // Bold on carries a parameter, so it cannot go through Plain as its off code does.
        Dec(codes::BoldOn, {500});
        CharState().bold = 1;
    } else {
        Plain(CharState().bold, false, 0, codes::BoldOff);
    }
}

void ItalicWrite(bool on) {
    if (on) {
        Dec(codes::ItalicOn, {105});
        CharState().italic = 1;
    } else {
        Plain(CharState().italic, false, 0, codes::ItalicOff);
    }
}

void DeletedWrite(bool on) {
    CharacterState& s = CharState();
    // Deleted text is the content of its record: the record begins here and stays open while the
    // text is written, then gets its US and end. The flag keeps a repeated call from nesting a
    // second record or ending one that was not begun.
    if (on && !s.deleted_open) {
        pvx::CodeBegin(codes::DeletedText);
        s.deleted_open = true;
    } else if (!on && s.deleted_open) {
        pvx::OutByte(pvx::kUs);
        pvx::CodeEnd();
        s.deleted_open = false;
    }
}

void StrikeWrite(bool on) {
    if (on) {
        pvx::CodeBegin(codes::StrikeoutOn);
        pvx::ParamText("-");
        pvx::CodeEnd();
        CharState().strike = 1;
    } else {
        Plain(CharState().strike, false, 0, codes::StrikeoutOff);
    }
}

void ScriptOn(int kind, int32_t position) {
    CharacterState& s = CharState();
    // Kind 1 is superscript and 2 subscript; others write nothing. Positions count from 60 in
    // tens: superscript at 6 gives 120, subscript at -4 gives 100. The state keeps the position
    // itself, so -1 and not 0 stands for off.
    if (kind == 1) {
        Dec(codes::SuperscriptOn, {60 + 10 * position});
        s.superscript = position;
    } else if (kind == 2) {
        Dec(codes::SubscriptOn, {60 - 10 * position});
        s.subscript = position;
    }
}

void ScriptOff(int kind) {
    CharacterState& s = CharState();
    if (kind == 1) {
        pvx::CodeBare(codes::SuperscriptOff);
        s.superscript = -1;
    } else if (kind == 2) {
        pvx::CodeBare(codes::SubscriptOff);
        s.subscript = -1;
    }
}

void ColourOn(int colour) {
    static constexpr int kPalette[16] = {0, 0, 9, 11, 10, 13, 12, 14, 15, 1, 3, 2, 5, 4, 6, 7};
    CharacterState& s = CharState();
    // This grey has parts of 192, which the bit scheme below cannot produce, so it is written out
    // in full.
    if (colour == 16) {
        Dec(codes::ColorOn, {15, 192, 192, 192, 0, 0, 0});
    } else if (colour >= 1 && colour <= 15) {
        int p = kPalette[colour];
        // The palette number doubles as a bit mask: bits 4, 2 and 1 switch the three parts on, and
        // bit 8 chooses 255 over 127. Colour 6 maps to 12, giving 255, 0, 0; colour 13 maps to 4,
        // giving 127, 0, 0.
        auto part = [&](int bit) { return (p & bit) ? ((p & 8) ? 255 : 127) : 0; };
        Dec(codes::ColorOn, {p, part(4), part(2), part(1), 0, 0, 0});
    } else {
        // Automatic (and the numbers only damaged files hold) is the default colour.
        return;
    }
    s.colour = colour;
}

void ColourOff() {
    pvx::CodeBare(codes::ColorOff);
    CharState().colour = 0;
}

void UnderlineOn(int kind) {
    struct Row {
        int mode[2], on[2];
    };
    // Indexed by kind; row 0 is a filler so that kinds 1 to 5 need no shift. Kind 3 writes mode 2,
    // 3 and then on 0, 2.
    static constexpr Row kRows[6] = {{},
                                     {{2, 2}, {0, 1}},
                                     {{2, 0}, {1, 1}},
                                     {{2, 3}, {0, 2}},
                                     {{2, 2}, {0, 4}},
                                     {{2, 2}, {0, 0}}};
    // Set before the range check, so a kind outside 1 to 5 is remembered though no record is
    // written for it.
    CharState().underline = kind;
    if (kind < 1 || kind > 5) return;
    Dec(codes::UnderlineMode, {kRows[kind].mode[0], kRows[kind].mode[1]});
    Dec(codes::UnderlineOn, {kRows[kind].on[0], kRows[kind].on[1]});
}

void UnderlineOff() {
    pvx::CodeBare(codes::UnderlineOff);
    CharState().underline = 0;
}

void SpacingOn(int32_t amount) {
    if (amount == 0) return;
    // The record takes a direction and a magnitude: 20 is written as 1, 20 and -20 as 0, 20.
    if (amount > 0)
        Dec(codes::LetterSpacingOn, {1, amount});
    else
        Dec(codes::LetterSpacingOn, {0, -amount});
    CharState().spacing = amount;
}

void SpacingOff() {
    pvx::CodeBare(codes::LetterSpacingOff);
    CharState().spacing = 0;
}

// The two-valued attributes in the order they are written on.
struct Toggle {
    // A pointer to the member lets one loop read the same attribute from the run's record and from
    // its styles' records.
    Given<uint8_t> CharacterProperties::*field;
    void (*write)(bool on);
};

void OutlineWrite(bool on) {
    Plain(CharState().outline, on, codes::OutlineOn, codes::OutlineOff);
}
void SmallCapsWrite(bool on) {
    Plain(CharState().small_caps, on, codes::SmallCapsOn, codes::SmallCapsOff);
}
void AllCapsWrite(bool on) {
    Plain(CharState().all_caps, on, codes::AllCapsOn, codes::AllCapsOff);
}
void HiddenWrite(bool on) {
    // Hidden text has its own pair because the state of a hidden paragraph can hold back either
    // record.
    on ? HiddenOn() : HiddenOff();
}
void RevisedWrite(bool on) {
    Plain(CharState().revised, on, codes::RedlineOn, codes::RedlineOff);
}
void ShadowWrite(bool on) {
    Plain(CharState().shadow, on, codes::ShadowOn, codes::ShadowOff);
}

// ChpOnCodes goes through this table forwards and ChpOffCodes backwards. The order matters for
// deleted and hidden text, whose records enclose the text: hidden opens inside deleted and so has
// to close first. A new row needs a place that keeps this nesting.
constexpr Toggle kToggles[] = {
    {&CharacterProperties::fBold, BoldWrite},
    {&CharacterProperties::fItalic, ItalicWrite},
    {&CharacterProperties::fRMarkDel, DeletedWrite},
    {&CharacterProperties::fOutline, OutlineWrite},
    {&CharacterProperties::fSmallCaps, SmallCapsWrite},
    {&CharacterProperties::fCaps, AllCapsWrite},
    {&CharacterProperties::fVanish, HiddenWrite},
    {&CharacterProperties::fRMark, RevisedWrite},
    {&CharacterProperties::fStrike, StrikeWrite},
    {&CharacterProperties::fShadow, ShadowWrite},
};

// Takes back a FontChange written last, so that consecutive font and size changes with no
// text between them leave only the last one.
void TakeBackFontChange() {
    // A record ends in RS, so any other last byte means text or something else came after the font
    // change; that byte goes back and nothing is removed.
    int last = pvx::OutUnbyte();
    if (last < 0) return;
    if (last != pvx::kRs) {
        pvx::OutByte(last);
        return;
    }
    // The record's bytes, newest first, up to its ESC (or the RS of the record before it).
    std::vector<uint8_t> bytes{static_cast<uint8_t>(last)};
    // Reaching an RS means that the last record did not start with ESC in the expected way. That
    // RS has been taken too and is put back with the rest.
    for (;;) {
        int b = pvx::OutUnbyte();
        if (b < 0) break;
        bytes.push_back(static_cast<uint8_t>(b));
        if (b == pvx::kEsc || b == pvx::kRs) break;
    }
    // The bytes came off newest first; they are turned round both to test the head and to write
    // them back in their old order.
    std::reverse(bytes.begin(), bytes.end());
    const size_t length = bytes.size();
    uint8_t head[5] = {};
    for (size_t i = 0; i < 5 && i < length; ++i)
        head[i] = bytes[i];
    bool font_change = length >= 5 && head[0] == pvx::kEsc && head[1] == pvx::kGs &&
                       pvx::CodePack(head[2], head[3], head[4]) == codes::FontChange;
    // Leaving without writing the bytes back is what removes the record.
    if (font_change) return;
    for (uint8_t b : bytes)
        pvx::OutByte(b);
}

int Pitch(int32_t half_points) {
    // Ten times the half-points divided into 2400: 20 gives 12 and 24 gives 10. A size of 0 would
    // divide by zero and gives 0 instead.
    return half_points == 0 ? 0 : 2400 / (10 * half_points);
}

void FontRecord(int32_t old_size, int32_t old_font, int32_t size, int32_t font) {
    // Has to run before CodeBegin, while the previous record's RS is still the last byte of the
    // output.
    TakeBackFontChange();
    pvx::CodeBegin(codes::FontChange);
    pvx::ParamDecWord(Pitch(old_size));
    pvx::ParamDecWord(old_font);
    pvx::ParamDecWord(Pitch(size));
    pvx::ParamDecWord(font);
    pvx::ParamDecWord(10 * size);
    WriteIrText(GetFontEntry(font));
    pvx::ParamDecWord(FontIsRomanOrSwiss(font));
    pvx::ParamDecWord(FontIsRomanOrModern(font));
    pvx::CodeEnd();
    // The width tables follow the font written, with the size turned from half-points into whole
    // points: 21 selects 10.
    pvx::FontWidthsSelect(GetFontEntry(font), size / 2, 0);
}

}  // namespace

CharacterState& CharState() {
    return g_state.Get();
}

HiddenParagraph& Hidden() {
    return g_hidden.Get();
}

void HiddenOn() {
    CharacterState& s = CharState();
    // One begin is skipped when the flag is set. The flag is used up by this, and hidden_open is
    // left as it stands.
    if (Hidden().ahead) {
        Hidden().ahead = 0;
        return;
    }
    if (!s.hidden_open) {
        pvx::CodeBegin(codes::HiddenText);
        s.hidden_open = true;
    }
}

void HiddenOff() {
    CharacterState& s = CharState();
    // With pending at 1 the end is not written here: the step to 2 notes that it was asked for,
    // and an open record stays open. A second call finds 2 and takes the ordinary path.
    if (Hidden().pending == 1) {
        Hidden().pending = 2;
        return;
    }
    if (s.hidden_open) {
        pvx::OutByte(pvx::kUs);
        pvx::CodeEnd();
        s.hidden_open = false;
    }
}

void SetLanguage(int32_t id) {
    // Repeats are dropped here, which lets ChpOnCodes call this for each run without filling the
    // output with equal records.
    if (id == CharState().language) return;
    Dec(codes::Language, {id});
    CharState().language = id;
}

void SetFont(int32_t font) {
    CharacterState& s = CharState();
    if (font == s.font) return;
    // The state still holds the old font while the record is written; setting it first would make
    // the record's old and new font the same.
    FontRecord(s.size, s.font, s.size, font);
    s.font = font;
}

void SetFontSize(int32_t half_points) {
    CharacterState& s = CharState();
    if (half_points == s.size) return;
    // The font is passed as both old and new, since the record carries font and size together.
    FontRecord(s.size, s.font, half_points, s.font);
    s.size = half_points;
}

void ChpOnCodes(const CharacterProperties* ps, const CharacterProperties* cs,
                const CharacterProperties& run, bool write_offs) {
    // Language, font and size are resolved through run, character style and paragraph style,
    // because a value left from earlier text may differ from the styles' own. The attributes
    // further down look at the run's record alone.
    if (auto* v = FirstGiven(&CharacterProperties::lid, &run, cs, ps)) SetLanguage(v->v);
    if (auto* v = FirstGiven(&CharacterProperties::ftc, &run, cs, ps)) SetFont(v->v);
    // Coming straight after SetFont, this replaces its record: a change to font 3 and size 24
    // leaves one FontChange that carries both.
    if (auto* v = FirstGiven(&CharacterProperties::hps, &run, cs, ps)) SetFontSize(v->v);
    for (const Toggle& t : kToggles) {
        const Given<uint8_t>& f = run.*t.field;
        if (!f.set) continue;
        // A field that is set to 0 differs from one not set: the first is an explicit off and is
        // written if write_offs asks for it, the second leaves the attribute alone.
        if (f.v != 0)
            t.write(true);
        else if (write_offs)
            t.write(false);
    }
    if (run.iss.set) {
        if (run.iss.v != 0)
            ScriptOn(run.iss.v, run.hpsPos.v);
        else if (write_offs)
            ScriptOff(run.iss.v);
    }
    if (run.ico.set) {
        if (run.ico.v != 0)
            ColourOn(run.ico.v);
        else if (write_offs)
            ColourOff();
    }
    if (run.kul.set) {
        if (run.kul.v != 0)
            UnderlineOn(run.kul.v);
        else if (write_offs)
            UnderlineOff();
    }
    if (run.dxaSpace.set) {
        if (run.dxaSpace.v != 0)
            SpacingOn(run.dxaSpace.v);
        else if (write_offs)
            SpacingOff();
    }
}

void ChpOffCodes(const CharacterProperties* ps, const CharacterProperties* cs,
                 const CharacterProperties& run, bool restore) {
    // The groups run in the reverse of the order in ChpOnCodes, spacing first and language last,
    // so that what was put on last comes off first.
    if (run.dxaSpace.set) {
        if (run.dxaSpace.v != 0)
            SpacingOff();
        else if (restore)
            SpacingOn(0);
    }
    if (run.kul.set) {
        if (run.kul.v != 0)
            UnderlineOff();
        else if (restore)
            UnderlineOn(0);
    }
    if (run.ico.set) {
        if (run.ico.v != 0)
            ColourOff();
        else if (restore)
            ColourOn(0);
    }
    if (run.iss.set) {
        if (run.iss.v != 0)
            ScriptOff(run.iss.v);
        else if (restore)
            ScriptOn(0, 0);
    }
    for (int i = static_cast<int>(std::size(kToggles)) - 1; i >= 0; --i) {
        const Given<uint8_t>& f = run.*kToggles[i].field;
        if (!f.set) continue;
        // For a bold style and a run that sets bold to 0, ChpOnCodes wrote the off code, so bold
        // is written on again here. Without a style that has it on there is nothing to give back.
        if (f.v != 0)
            kToggles[i].write(false);
        else if (restore && StyleTurnsOn(kToggles[i].field, cs, ps))
            kToggles[i].write(true);  // the run turned its style's attribute off
    }
    if (run.hps.set) {
        // The run is left out of the search because its value is the one being undone. When
        // neither style gives a size, 20 half-points, that is 10 points, is the fallback; font and
        // language have their own below.
        const Given<int32_t>* v = FirstGiven(&CharacterProperties::hps, cs, ps, nullptr);
        SetFontSize(v ? v->v : 20);
    }
    if (run.ftc.set) {
        const Given<int32_t>* v = FirstGiven(&CharacterProperties::ftc, cs, ps, nullptr);
        SetFont(v ? v->v : 0);
    }
    if (run.lid.set) {
        const Given<int32_t>* v = FirstGiven(&CharacterProperties::lid, cs, ps, nullptr);
        SetLanguage(v ? v->v : 1033);
    }
}

void ParagraphChpOn(const CharacterProperties& ps, const CharacterProperties& cs,
                    const CharacterProperties& run) {
    ChpOnCodes(&ps, &cs, run, true);
}

void ParagraphChpOff(const CharacterProperties& ps, const CharacterProperties& cs,
                     const CharacterProperties& run) {
    ChpOffCodes(&ps, &cs, run, true);
}

void RunChpOn(const CharacterProperties& previous, const CharacterProperties& run,
              const CharacterProperties& cs, const CharacterProperties& ps) {
    // The style range begins before the run's attributes and RunChpOff ends it after them, so the
    // attributes nest inside. Runs with styles 10, 15, 15, 10 begin the range of 15 at the second
    // and end it after the third, provided both calls see the same neighbours.
    if (run.istd.v != previous.istd.v) {
        SectionProperties none;
        InitSep(none);
        BeginStyleRange(none, run.istd.v);
    }
    ChpOnCodes(&ps, &cs, run, true);
}

void RunChpOff(const CharacterProperties& run, const CharacterProperties& next,
               const CharacterProperties& cs, const CharacterProperties& ps) {
    ChpOffCodes(&ps, &cs, run, true);
    if (next.istd.v != run.istd.v) {
        SectionProperties none;
        InitSep(none);
        EndStyleRange(none, run.istd.v);
    }
}

// Underline gives its kind and colour its number, the others 0 or 1. Any of these can be handed to
// WriteAttribute later to bring the attribute back.
int AttributeInForce(NumberAttribute a) {
    const CharacterState& s = CharState();
    switch (a) {
        case NumberAttribute::kBold:
            return s.bold;
        case NumberAttribute::kItalic:
            return s.italic;
        case NumberAttribute::kSmallCaps:
            return s.small_caps;
        case NumberAttribute::kAllCaps:
            return s.all_caps;
        case NumberAttribute::kStrike:
            return s.strike;
        case NumberAttribute::kUnderline:
            return s.underline;
        case NumberAttribute::kColour:
            return s.colour;
    }
    return 0;
}

void WriteAttribute(NumberAttribute a, int value) {
    // Zero means off for all of them; for underline and colour a value other than zero also says
    // which kind or colour to write.
    bool on = value != 0;
    switch (a) {
        case NumberAttribute::kBold:
            BoldWrite(on);
            break;
        case NumberAttribute::kItalic:
            ItalicWrite(on);
            break;
        case NumberAttribute::kSmallCaps:
            SmallCapsWrite(on);
            break;
        case NumberAttribute::kAllCaps:
            AllCapsWrite(on);
            break;
        case NumberAttribute::kStrike:
            StrikeWrite(on);
            break;
        case NumberAttribute::kUnderline:
            on ? UnderlineOn(value) : UnderlineOff();
            break;
        case NumberAttribute::kColour:
            on ? ColourOn(value) : ColourOff();
            break;
    }
}

void StyleChpOn(const CharacterProperties& c) {
    // A style's own record stands alone here: with no styles beneath it, language, font and size
    // are written only if the record itself gives them.
    ChpOnCodes(nullptr, nullptr, c, true);
}

void StyleChpOff(const CharacterProperties& c) {
    // With restore false, attributes the style set to off are not touched. A font, size or
    // language it gave goes to the fixed fallbacks, as there is no style to look in.
    ChpOffCodes(nullptr, nullptr, c, false);
}

}  // namespace word6::reader
