// Page settings (page group 0xD1) and paragraph settings (paragraph group 0xD3), with the
// border function that paragraphs, pages and columns share.
#include <algorithm>

#include "pvx/catalogue.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "writer/handlers.h"
#include "writer/output.h"
#include "writer/packets.h"
#include "writer/prefix.h"
#include "writer/writer_run.h"

namespace pvx::wp6::writer {

namespace {

namespace c = codes;

// Lower bounds in twips for HandleHeaderMargin; flag_w selects the smaller one.
constexpr int32_t kSmallestHeaderMargin = 432;
constexpr int32_t kSmallestHeaderMarginW = 158;

int Units(int32_t twips) {
    // Only the low 16 bits go into the function's two-byte field, while the state keeps the full
    // twips value.
    return static_cast<int>(TwipsToWpu(twips) & 0xFFFF);
}

// A setting whose data is 16-bit 1 and a byte.
void OneByte(int group, int subgroup, int value) {
    // The leading word gives the number of data bytes behind it. The longer functions below keep
    // the same rule with 18, 22 and 82, so a field added there changes that word too.
    Bytes b;
    b.U16(1).U8(value);
    WriteFunction(group, subgroup, 0, b);
}

// A setting whose data is 16-bit 2 and a 16-bit value.
void TwoByte(int group, int subgroup, int value) {
    Bytes b;
    b.U16(2).U16(value);
    WriteFunction(group, subgroup, 0, b);
}

// A twips parameter of -1 means that none was given, and the size then comes from the count of
// lines or columns: 3 lines at 240 make 720. A twips value of 0 is taken as it stands.
int32_t TwipsOr(int32_t twips, int32_t count, int32_t unit) {
    return twips == -1 ? Scaled(count, unit) : twips;
}

// HandleHeaderMargin and HandleTopMargin both end here, so they share one stored margin and the
// later code wins. An unchanged value writes nothing, which holds only while the state is set with
// each write.
void WriteTopMargin(int32_t value) {
    FormatState& s = W().state;
    if (value == s.top_margin) return;
    TwoByte(0xD1, 0, Units(value));
    s.top_margin = value;
}

}  // namespace

// The distance is kept in twips because HandleTopMargin and HandleBottomMargin subtract it. A
// margin already written is not worked out again, so a new distance counts from the next margin
// code on.
void HandleHeaderFooterDistance(int code) {
    const int32_t lines = ReadDec();
    const int32_t twips = TwipsOr(ReadDec(), lines, 240);
    SkipToCodeEnd();
    FormatState& s = W().state;
    const bool header = code == c::HeaderDistance;
    TwoByte(0xD1, header ? 26 : 27, Units(twips));
    (header ? s.header_distance : s.footer_distance) = twips;
}

void HandleHeaderMargin(int /*code*/) {
    const int32_t lines = ReadDec();
    int32_t twips = TwipsOr(ReadDec(), lines, 240);
    SkipToCodeEnd();
    twips = std::max(twips, W().flag_w ? kSmallestHeaderMarginW : kSmallestHeaderMargin);
    WriteTopMargin(twips);
}

// The header's lines and distance come off the given margin: 1440 twips with one header line and a
// distance of 240 leave 1440 - 240 - 240 = 960. Where the header needs more than the margin has, 0
// is written instead of a negative value.
void HandleTopMargin(int /*code*/) {
    ReadDec();
    const int32_t lines = ReadDec();
    const int32_t twips = TwipsOr(ReadDec(), lines, 240);
    SkipToCodeEnd();
    const FormatState& s = W().state;
    WriteTopMargin(
        std::max(Minus(Minus(twips, Scaled(s.header_lines, 240)), s.header_distance), 0));
}

void HandleBottomMargin(int /*code*/) {
    const int32_t lines = ReadDec();
    const int32_t twips = TwipsOr(ReadDec(), lines, 240);
    SkipToCodeEnd();
    FormatState& s = W().state;
    const int32_t value =
        std::max(Minus(Minus(twips, Scaled(s.footer_lines, 240)), s.footer_distance), 0);
    if (value == s.bottom_margin) return;
    TwoByte(0xD1, 1, Units(value));
    s.bottom_margin = value;
}

void HandlePageNumberPosition(int /*code*/) {
    ReadDec();
    const int position = ReadDec();
    SkipToCodeEnd();
    Bytes b;
    b.U16(22);
    // All 22 bytes must be present; the position sits in byte 7, counted from 0.
    for (int i = 0; i < 22; ++i)
        b.U8(i == 7 ? position : 0);
    WriteFunction(0xD1, 3, 0, b);
}

void HandleVerticalCentering(int /*code*/) {
    int value = ReadDec();
    SkipToCodeEnd();
    // A missing parameter counts as 0. Value 0 goes to subgroup 4, values 1 and 2 switch subgroup
    // 5 on and off, and other values write nothing.
    if (value == -1) value = 0;
    if (value == 0) OneByte(0xD1, 4, 1);
    if (value == 1) OneByte(0xD1, 5, 1);
    if (value == 2) OneByte(0xD1, 5, 0);
}

void HandleWidowOrphan(int code) {
    SkipToCodeEnd();
    FormatState& s = W().state;
    const int on = code == c::WidowOrphanOn ? 1 : 0;
    if (on == s.widow_orphan) return;
    OneByte(0xD1, 6, on);
    s.widow_orphan = on;
}

// Each code brings just one of length, width and orientation, but the function carries all three.
// The other two therefore come from the state, and a page width code repeats the last length and
// orientation.
void HandlePageSize(int code) {
    FormatState& s = W().state;
    if (code == c::PageLength) {
        ReadDec();
        ReadDec();
        const int32_t lines = ReadDec();
        ReadDec();
        s.page_length = TwipsOr(ReadDec(), lines, 240);
    } else if (code == c::PageWidth) {
        const int32_t columns = ReadDec();
        s.page_width = TwipsOr(ReadDec(), columns, 144);
    } else {
        const int32_t o = ReadDec();
        s.orientation = o == 1 ? 1 : 0;
    }
    SkipToCodeEnd();
    Bytes b;
    b.U16(82).U8(0xFF).U16(0xFFFF).U16(Units(s.page_length)).U16(Units(s.page_width));
    b.U8(0).U8(s.orientation);
    for (int i = 0; i < 73; ++i)
        b.U8(0);
    WriteFunction(0xD1, 17, 0, b);
}

void HandlePageSuppress(int /*code*/) {
    const int mask = ReadHex();
    SkipToCodeEnd();
    OneByte(0xD1, 2, mask);
}

void HandleLineHeight(int /*code*/) {
    const int32_t twips = ReadDec();
    SkipToCodeEnd();
    // Zero, a negative value and a missing parameter (-1) all write 0.
    TwoByte(0xD3, 0, twips > 0 ? Units(twips) : 0);
}

void HandleLineSpacing(int /*code*/) {
    ReadDec();
    const int32_t half = ReadDec();
    int32_t twips = ReadDec();
    SkipToCodeEnd();
    if (CodeIs(c::LineHeight) == 0) return;
    // Without twips the spacing comes from a count of half lines, 120 twips each; 0 becomes one
    // line of 240. The function takes whole lines and a fraction in 65536ths: 3 halves are 360
    // twips, so whole is 1, rest is 120 and the fraction is 120 * 27306 / 100 = 32767, about a
    // half.
    if (twips == -1) twips = Scaled(half, 120);
    if (twips == 0) twips = 240;
    const int32_t whole = twips / 240;
    const int32_t rest = twips % 240;
    const uint32_t fraction = static_cast<uint32_t>(rest) * 27306u / 100u;
    Bytes b;
    b.U16(4).U16(static_cast<int>(fraction & 0xFFFF)).U16(whole);
    WriteFunction(0xD3, 1, 0, b);
}

void HandleJustification(int code) {
    int j = 0;
    if (code == c::JustifyCenter) j = 2;
    if (code == c::JustifyRight) j = 3;
    if (code == c::JustifyFull) {
        // Only full justification has this parameter, and it must be read before SkipToCodeEnd. A
        // value above 0 gives 4; a lower one gives 1.
        const int last = ReadOptionalDec();
        j = last > 0 ? 4 : 1;
    }
    SkipToCodeEnd();
    OneByte(0xD3, 5, j);
    W().state.justification = j;
}

void HandleHyphenation(int code) {
    SkipToCodeEnd();
    OneByte(0xD3, 6, code == c::HyphenationOn ? 1 : 0);
}

void HandleParagraphSpacing(int code) {
    const int32_t twips = ReadDec();
    SkipToCodeEnd();
    // Zero leaves the stored spacing as it was and writes nothing.
    if (twips == 0) return;
    FormatState& s = W().state;
    const bool after = code == c::SpaceAfter;
    (after ? s.space_after : s.space_before) = Plus(twips, 240);
    // Space before and space after share one function, so each code writes the sum of both. The
    // sum is formed in 64 bits because two large int32_t values could overflow.
    const uint32_t total =
        static_cast<uint32_t>(static_cast<int64_t>(s.space_after) + s.space_before);
    const uint32_t whole = total / 240;
    const uint32_t rest = total % 240;
    uint32_t fraction = 0;
    if (rest != 0) {
        // The fraction is found through a rounded-down reciprocal, in a coarse or a fine scale. A
        // rest of 120 gives step 2 or step 200, and both lead to 32768, half a line. The rest is 1
        // to 239 here, so the division is defined.
        const bool coarse =
            after ? total >= 240 : static_cast<uint32_t>(twips) >= 240 && twips >= 0;
        const uint32_t step = coarse ? 240 / rest : 24000 / rest;
        fraction = step == 0 ? 0 : (coarse ? 65536u : 6553600u) / step;
    }
    Bytes b;
    b.U16(4).U16(static_cast<int>(fraction & 0xFFFF)).U16(static_cast<int>(whole & 0xFFFF));
    b.U32(0);
    WriteFunction(0xD3, 10, 0, b);
}

void HandleParagraphBorder(int /*code*/) {
    const int word = ReadHex();
    int kind = ReadDec();
    SkipToCodeEnd();
    // A negative kind falls back to 0, the paragraph border, and a negative word to 0, no lines.
    if (kind < 0) kind = 0;
    WriteBorderFunction(kind, word < 0 ? 0 : word & 0xFFFF, 0);
}

void WriteBorderFunction(int kind, int word, int between) {
    // Kinds 0, 1 and 3 select the paragraph, page and column group; another kind writes nothing
    // and adds no packet.
    int group = 0;
    int subgroup = 0;
    if (kind == 0) {
        group = 0xD3;
        subgroup = 15;
    } else if (kind == 1) {
        group = 0xD1;
        subgroup = 16;
    } else if (kind == 3) {
        group = 0xD2;
        subgroup = 3;
    } else {
        return;
    }
    const bool lines = word != 0 || between != 0;
    Bytes b;
    // The function names its packet before the packet exists. AddBorderStylePacket must therefore
    // be the next to add one; a packet added in between would take this number. Without lines the
    // number is 0 and no packet follows.
    b.U8(2).U16(lines ? NextPacketIndex() : 0).U16(0).U16(18);
    for (int i = 0; i < 18; ++i)
        b.U8(i == 14 && lines ? 2 : 0);
    WriteFunction(group, subgroup, 0x80, b);
    if (!lines) return;
    FrameDescription d;
    d.border_word = word;
    AddBorderStylePacket(d, between);
}

void HandleParagraphGroup19(int /*code*/) {
    const int value = ReadDec();
    SkipToCodeEnd();
    OneByte(0xD3, 19, value);
}

void HandleParagraphGroup20(int /*code*/) {
    SkipToCodeEnd();
    Bytes b;
    b.U16(0);
    WriteFunction(0xD3, 20, 3, b);
    WriteFunction(0xD3, 21, 3, b);
}

// HandleStyleRange also calls this with 0 to clear an indent, and it decides by the stored value
// whether to do so.
void WriteRightIndent(int32_t twips) {
    TwoByte(0xD3, 13, Units(twips));
    W().state.right_indent = twips;
}

void HandleRightIndent(int /*code*/) {
    const int32_t columns = ReadDec();
    const int32_t twips = TwipsOr(ReadDec(), columns, 144);
    SkipToCodeEnd();
    WriteRightIndent(twips);
    CodeTakeIf(c::LeftRightMargins);
}

void HandleParagraphMarginAdjust(int /*code*/) {
    Run& w = W();
    ReadDec();
    ReadDec();
    int32_t left = ReadDec();
    int32_t right = ReadDec();
    CodeSkip();
    // A missing side counts as 0, and only a side that differs from the last one written gets a
    // function.
    if (left == -1) left = 0;
    if (right == -1) right = 0;
    if (left != w.margin_adjust_left) {
        OneByte(0xD3, 2, left);
        w.margin_adjust_left = left;
    }
    if (right != w.margin_adjust_right) {
        OneByte(0xD3, 3, right);
        w.margin_adjust_right = right;
    }
}

}  // namespace pvx::wp6::writer
