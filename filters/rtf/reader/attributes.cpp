#include "reader/attributes.h"

#include <algorithm>

#include "pvx/catalogue.h"
#include "pvx/stream.h"
#include "reader/font_table.h"
#include "reader/marked_entries.h"
#include "reader/pending.h"
#include "reader/tokenizer.h"
#include "shared/rtf_keywords.h"

namespace pvx::rtf {
namespace {

// Sizes are held within what FontChange's twips value can carry.
constexpr int32_t kLargestSize = 3276;

struct SwitchRow {
    int id;
    int32_t bit;
};

constexpr SwitchRow kSwitches[] = {
    {kw::kB, attr::kBold},           {kw::kI, attr::kItalic},
    {kw::kUl, attr::kUnderline},     {kw::kUld, attr::kUnderline},
    {kw::kUlw, attr::kUnderline},    {kw::kUldb, attr::kDoubleUnderline},
    {kw::kStrike, attr::kStrikeout}, {kw::kCaps, attr::kAllCaps},
    {kw::kScaps, attr::kSmallCaps},  {kw::kShad, attr::kShadow},
    {kw::kOutl, attr::kOutline},     {kw::kRevised, attr::kRevised},
    {kw::kDeleted, attr::kDeleted},  {kw::kV, attr::kHidden},
};

int32_t SwitchBit(int id) {
    for (const SwitchRow& row : kSwitches) {
        if (row.id == id) return row.bit;
    }
    return 0;
}

// The keyword's state: off for a number 0, on for any other number or none. The delimiter
// rule of every numbered keyword holds: a blank is consumed, anything else given back.
// Returns -1 at the end of the input.
int ReadSwitchState() {
    int c = NextRtfByte();
    if (c == -1) return -1;
    if (IsDigit(c) || c == '-') {
        UnreadByte(c);
        return ReadRtfNumber() == 0 ? 0 : 1;
    }
    if (c != kBlank) UnreadByte(c);
    return 1;
}

void WriteUnderlineMode(int from, int to) {
    CodeBegin(codes::UnderlineMode);
    ParamHexByteUs(from);
    ParamHexByteUs(to);
    CodeEnd();
}

// Words-only underlining and underlining of spaces are a mode of the stream, switched at once.
void UnderlineModeRule(RtfReader& r, int id) {
    int32_t& mode = r.chars.underline_mode;
    if (id == kw::kUlw && mode == 2) {
        WriteUnderlineMode(2, 0);
        mode = 0;
    } else if ((id == kw::kUl || id == kw::kUld) && mode == 0) {
        WriteUnderlineMode(0, 2);
        mode = 2;
    }
}

// Superscript and subscript exclude each other: `on` (0 for neither) is set, the other two
// cleared.
void SetRaise(RtfReader& r, int32_t on) {
    for (int32_t bit : {attr::kSuperscript, attr::kSubscript}) {
        if (bit == on)
            SetAttributeBits(r, bit);
        else
            ClearAttributeBits(r, bit);
    }
}

}  // namespace

int SwitchAttribute(RtfReader& r, int id, int) {
    int32_t bit = SwitchBit(id);
    int state = ReadSwitchState();
    if (state < 0) return 0;
    if (bit == attr::kHidden && r.entry.in_entry) {
        MarkIndexEntryHidden(r, state == 1);
        return 0;
    }
    if (state == 1) {
        if (bit == attr::kUnderline) UnderlineModeRule(r, id);
        SetAttributeBits(r, bit);
    } else {
        ClearAttributeBits(r, bit);
    }
    return 0;
}

// \ulnone ends every kind of underlining, the double one included.
int UnderlineNone(RtfReader& r, int, int) {
    ClearAttributeBits(r, attr::kUnderline);
    ClearAttributeBits(r, attr::kDoubleUnderline);
    SkipRtfDelimiter();
    return 0;
}

int SetSuperscript(RtfReader& r, int, int) {
    SetRaise(r, ReadRtfNumber() == 0 ? 0 : attr::kSuperscript);
    return 0;
}

int SetSubscript(RtfReader& r, int, int) {
    SetRaise(r, ReadRtfNumber() == 0 ? 0 : attr::kSubscript);
    return 0;
}

int SetFontOrSize(RtfReader& r, int id, int) {
    CharacterState& c = r.chars;
    int32_t n = ReadRtfNumber();
    if (id == kw::kFs) {
        MarkPending(r, pending::kAttributes);
        // No size, a negative one or 0 leaves the size as it is.
        if (n > 0) c.size = std::min(n, kLargestSize);
        return 0;
    }
    if (r.fonts.line_draw_font >= 0 && n == r.fonts.line_draw_font) {
        c.line_draw = true;
        return 0;
    }
    c.line_draw = false;
    MarkPending(r, pending::kAttributes);
    c.rtf_font = n;
    c.mapped_font = FontNumberToIndex(r, n);
    return 0;
}

int SetDefaultFont(RtfReader& r, int, int) {
    int32_t n = ReadRtfNumber();
    r.chars.default_font = n;
    r.chars.rtf_font = n;
    return 0;
}

// \plain returns every character property to its default; whatever of it changes is
// written again, the colour and the font as much as the attributes and the size.
int PlainCharacters(RtfReader& r, int, int) {
    CharacterState& c = r.chars;
    SkipRtfDelimiter();
    int32_t mapped_default = FontNumberToIndex(r, c.default_font);
    int32_t requested = c.requested & attr::kMarkers;
    if (requested != c.requested || c.size != 24 || r.colors.requested != -1 ||
        c.mapped_font != mapped_default || c.rtf_font != c.default_font) {
        MarkPending(r, pending::kAttributes);
    }
    c.requested = requested;
    r.colors.requested = -1;
    c.size = 24;
    c.mapped_font = mapped_default;
    c.rtf_font = c.default_font;
    c.language = -1;
    if (r.entry.in_entry) MarkIndexEntryHidden(r, false);
    return 0;
}

int SetTextColor(RtfReader& r, int, int) {
    int32_t n = ReadRtfNumber();
    if (n < 0 || n > r.colors.count) return 0;
    r.colors.requested = n;
    MarkPending(r, pending::kAttributes);
    return 0;
}

int SetBackgroundColor(RtfReader&, int, int) {
    ReadRtfNumber();
    return 0;
}

int ReadColorTable(RtfReader& r, int, int) {
    RtfColorTable& t = r.colors;
    t.entries[0] = RtfColor{};
    for (;;) {
        int c = NextRtfByte();
        if (c == -1) return 0;
        if (c == '}') {
            UnreadByte(c);
            return 0;
        }
        if (c == ';') {
            // Past the last entry there is nothing left to close.
            if (t.count < kColorEntries) {
                ++t.count;
                if (t.count < kColorEntries) t.entries[t.count] = RtfColor{};
            }
        } else if (c == '\\') {
            int id = ReadKeywordId(r);
            if (id != kw::kRed && id != kw::kGreen && id != kw::kBlue) continue;
            int32_t value = ReadRtfNumberKeep();
            if (t.count >= kColorEntries) continue;
            RtfColor& e = t.entries[t.count];
            (id == kw::kRed ? e.red : id == kw::kGreen ? e.green : e.blue) = value;
        }
    }
}

int SetLanguage(RtfReader& r, int, int) {
    int32_t n = ReadRtfNumber();
    if (n == r.chars.language) return 0;
    r.chars.language = n;
    MarkPending(r, pending::kAttributes);
    return 0;
}

}  // namespace pvx::rtf
