// Character attributes: on and off records, scripts, colour, letter spacing, outline and the
// underline mode.
#include "writer/char_attributes.h"

#include "pvx/catalogue.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "shared/rtf_keywords.h"
#include "writer/dispatch.h"
#include "writer/handlers.h"
#include "writer/rtf_output.h"
#include "writer/writer_state.h"

namespace pvx {

namespace {

struct AttributeBit {
    int code_on;
    int code_off;
    uint32_t bit;
};

// The bit each on and off record switches; UnderlineOn and the scripts have handlers of
// their own words but the same bits.
constexpr AttributeBit kAttributeBits[] = {
    {codes::BoldOn, codes::BoldOff, kAttrBold},
    {codes::UnderlineOn, codes::UnderlineOff, kAttrUnderline},
    {codes::ItalicOn, codes::ItalicOff, kAttrItalic},
    {codes::SmallCapsOn, codes::SmallCapsOff, kAttrSmallCaps},
    {codes::AllCapsOn, codes::AllCapsOff, kAttrAllCaps},
    {codes::StrikeoutOn, codes::StrikeoutOff, kAttrStrike},
    {codes::ShadowOn, codes::ShadowOff, kAttrShadow},
    {codes::RedlineOn, codes::RedlineOff, kAttrRevised},
    {codes::DoubleUnderlineOn, codes::DoubleUnderlineOff, kAttrDoubleUnderline},
    {codes::OutlineOn, codes::OutlineOff, kAttrOutline},
    {codes::SuperscriptOn, codes::SuperscriptOff, kAttrSuperscript},
    {codes::SubscriptOn, codes::SubscriptOff, kAttrSubscript},
    {codes::HiddenText, codes::HiddenText, kAttrHidden},
    {codes::DeletedText, codes::DeletedText, kAttrDeleted},
};

// Finds the bit from either the on or the off code. A code outside the table gives 0, so setting
// or clearing with the result changes nothing.
uint32_t BitOf(int code) {
    for (const AttributeBit& a : kAttributeBits) {
        if (a.code_on == code || a.code_off == code) return a.bit;
    }
    return 0;
}

// The words of RewriteCharAttributes that need nothing but their bit, in its order; the
// underline and the scripts are written between them by their own rules.
struct PlainWord {
    uint32_t bit;
    int id;
};
constexpr PlainWord kAfterUnderline[] = {
    {kAttrItalic, kw::kI},     {kAttrStrike, kw::kStrike},   {kAttrDoubleUnderline, kw::kUldb},
    {kAttrAllCaps, kw::kCaps}, {kAttrSmallCaps, kw::kScaps},
};
constexpr PlainWord kAfterScripts[] = {
    {kAttrShadow, kw::kShad},  {kAttrHidden, kw::kV},        {kAttrRevised, kw::kRevised},
    {kAttrOutline, kw::kOutl}, {kAttrDeleted, kw::kDeleted},
};

void WriteUnderlineWord() {
    const RtfWriterState& w = Writer();
    WriteWord((w.attributes & kAttrWordsOnly) != 0 ? kw::kUlw : kw::kUl);
}

// Level 2 output gets the script words, any other level a shift of 6 half-points. Only "\super"
// sets super_written, which makes the next RewriteCharAttributes close it with "\nosupersub".
void WriteScriptWord(bool super) {
    if (Writer().output_level == 2) {
        WriteWord(super ? kw::kSuper : kw::kSub);
        if (super) Writer().super_written = true;
    } else {
        WriteKeyword(super ? kw::kUp : kw::kDn, 6);
    }
}

}  // namespace

// The off handlers end an attribute through this: they clear its state first, then call here, and
// "\plain" drops everything while the words still due are written again. State cleared after the
// call would still appear in the output.
int RewriteCharAttributes() {
    RtfWriterState& w = Writer();
    const uint32_t a = w.attributes;
    // LibreOffice loses the paragraph ends that follow a "\super" ended by anything but
    // "\nosupersub" (which other readers pass over as a word they do not know).
    if (w.super_written) {
        OutRtfString("\\nosupersub ");
        // Cleared before the scripts are written, because a superscript still in force sets it
        // again below.
        w.super_written = false;
    }
    WriteWord(kw::kPlain);
    if ((a & kAttrBold) != 0) WriteWord(kw::kB);
    if ((a & kAttrUnderline) != 0) WriteUnderlineWord();
    for (const PlainWord& p : kAfterUnderline) {
        if ((a & p.bit) != 0) WriteWord(p.id);
    }
    if ((a & kAttrSuperscript) != 0) WriteScriptWord(true);
    if ((a & kAttrSubscript) != 0) WriteScriptWord(false);
    for (const PlainWord& p : kAfterScripts) {
        if ((a & p.bit) != 0) WriteWord(p.id);
    }
    // Sizes are in half-points, and 24 is the size "\plain" itself restores, so it needs no word.
    if (w.doc.font_size != 24) WriteKeyword(kw::kFs, w.doc.font_size);
    if (w.font != 0) WriteKeyword(kw::kF, w.font);
    if (w.colour != -1) WriteKeyword(kw::kCf, w.colour);
    // Mode 1 writes the amount as negative, mode 2 as positive, and mode 0 writes nothing. The
    // division drops the remainder: 12 gives 2, and less than 5 gives 0.
    if (w.spacing_mode == 1) WriteKeywordNegative(kw::kExpnd, w.spacing_amount / 5);
    if (w.spacing_mode == 2) WriteKeyword(kw::kExpnd, w.spacing_amount / 5);
    if (w.language != -1) WriteKeyword(kw::kLang, w.language);
    return 0;
}

// The parameter is the id of the keyword to write, except for an underline, whose word follows
// underline_mode. The bits set here are what RewriteCharAttributes later repeats.
int AttributeOn(int parameter, int code) {
    RtfWriterState& w = Writer();
    if (code == codes::UnderlineOn) {
        switch (w.underline_mode) {
            case 3:
                WriteWord(kw::kUldb);
                w.attributes |= kAttrDoubleUnderline;
                break;
            case 0:
            case 1:
                WriteWord(kw::kUlw);
                w.attributes |= kAttrUnderline | kAttrWordsOnly;
                break;
            default:
                WriteWord(kw::kUl);
                w.attributes |= kAttrUnderline;
                w.attributes &= ~kAttrWordsOnly;
                break;
        }
    } else {
        WriteWord(parameter);
        w.attributes |= BitOf(code);
    }
    CodeSkip();
    return 0;
}

int AttributeOff(int, int code) {
    RtfWriterState& w = Writer();
    if (code == codes::UnderlineOff) {
        // One underline record may have set any of these bits, depending on the mode at that time,
        // so its end clears all three.
        w.attributes &= ~(kAttrUnderline | kAttrDoubleUnderline | kAttrWordsOnly);
    } else if (code == codes::ColorOff) {
        w.colour = -1;
    } else {
        w.attributes &= ~BitOf(code);
    }
    CodeSkip();
    RewriteCharAttributes();
    return 0;
}

int ScriptOn(int, int code) {
    bool super = code == codes::SuperscriptOn;
    WriteScriptWord(super);
    Writer().attributes |= super ? kAttrSuperscript : kAttrSubscript;
    CodeSkip();
    return 0;
}

// A half-line record either begins a shift or ends the opposite one: a half line up while the
// subscript bit is set returns to the baseline and does not start a superscript. Each path skips
// the rest of the record once, since AttributeOff does its own CodeSkip.
int HalfLineShift(int, int code) {
    RtfWriterState& w = Writer();
    bool up = code == codes::HalfLineUp;
    uint32_t opposite = up ? kAttrSubscript : kAttrSuperscript;
    if ((w.attributes & opposite) != 0) {
        // Ends the script the other half-line record began, as its off record would.
        return AttributeOff(kNoParameter, up ? codes::SubscriptOff : codes::SuperscriptOff);
    }
    WriteKeyword(up ? kw::kUp : kw::kDn, 6);
    w.attributes |= up ? kAttrSuperscript : kAttrSubscript;
    CodeSkip();
    return 0;
}

int SelectTextColor(int, int) {
    RtfWriterState& w = Writer();
    int index = ParamDecRead();
    // The braces fix the order of evaluation, so the three reads take the components in record
    // order.
    int rgb[3] = {ParamDecRead(), ParamDecRead(), ParamDecRead()};
    CodeSkip();
    int colour;
    if (rgb[0] == -1 || rgb[1] == -1 || rgb[2] == -1) {
        // With a component absent the palette index decides: its low four bits, or 0 when it is
        // negative.
        colour = index < 0 ? 0 : index & 15;
    } else {
        static constexpr int kBits[3] = {4, 2, 1};
        colour = 0;
        int strong = 0;
        // Each component above 64 sets its own bit, and from 192 on also the bright bit 8. For
        // 255, 128, 0 that is 4 | 8 and then 2, giving colour 14.
        for (int i = 0; i < 3; ++i) {
            if (rgb[i] >= 192) {
                colour |= kBits[i] | 8;
                ++strong;
            } else if (rgb[i] > 64) {
                colour |= kBits[i];
            }
        }
        // All three bits plus the bright one would be 15, which is kept for three strong
        // components; 200, 128, 128 has one and becomes 7.
        if (colour == 15 && strong != 3) colour = 7;
    }
    // Stored one higher than the palette number, so 0 to 15 become "\cf1" to "\cf16"; -1 stands
    // for no colour.
    w.colour = colour + 1;
    WriteKeyword(kw::kCf, w.colour);
    return 0;
}

int SetLetterSpacing(int, int code) {
    RtfWriterState& w = Writer();
    if (code == codes::LetterSpacingOff) {
        CodeSkip();
        w.spacing_mode = 0;
        // The mode must already be 0 here, or the rewrite would put the spacing back.
        RewriteCharAttributes();
        return 0;
    }
    int direction = ParamDecRead();
    int amount = ParamDecRead();
    CodeSkip();
    w.spacing_amount = amount < 0 ? 0 : amount;
    // Only direction 0 tightens the text; any other value, a missing one included, widens it.
    w.spacing_mode = direction == 0 ? 1 : 2;
    if (w.spacing_mode == 1) {
        WriteKeywordNegative(kw::kExpnd, w.spacing_amount / 5);
    } else {
        WriteKeyword(kw::kExpnd, w.spacing_amount / 5);
    }
    return 0;
}

// Chooses by the state in force and passes the outline codes itself, so that BitOf finds the
// outline bit whatever code the record had.
int ToggleOutline(int parameter, int) {
    if ((Writer().attributes & kAttrOutline) == 0) return AttributeOn(parameter, codes::OutlineOn);
    return AttributeOff(parameter, codes::OutlineOff);
}

int SetUnderlineMode(int, int) {
    RtfWriterState& w = Writer();
    // Read only to reach the mode, which is the second parameter.
    ParamDecRead();
    int mode = ParamDecRead();
    CodeSkip();
    if (mode != -1) w.underline_mode = mode;
    if ((w.attributes & kAttrUnderline) != 0) {
        // The underline in force changes its word: the on handler writes the new one and
        // consumes the RS given back for it.
        w.attributes &= ~(kAttrUnderline | kAttrWordsOnly);
        UnreadByte(kRs);
        AttributeOn(kw::kUl, codes::UnderlineOn);
    }
    return 0;
}

}  // namespace pvx
