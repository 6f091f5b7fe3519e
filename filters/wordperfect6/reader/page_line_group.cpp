// Header and footer distances, page suppression, paragraph margin adjustment, line numbering
// and initial characters.
#include "pvx/catalogue.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "reader/attribute_words.h"
#include "reader/emitters.h"
#include "reader/function_record.h"
#include "reader/handlers.h"
#include "reader/style_packets.h"
#include "reader/text_loop.h"
#include "shared/wp6_charsets.h"
#include "shared/wp6_file.h"

namespace pvx::wp6 {
namespace {

constexpr int kHeaderDistance = 0x1A;
constexpr int kMarginAdjustLeft = 0x02;
constexpr int kSuppressionIgnored = 0xC0;
// Turns a 16-bit fraction into hundredths: 32768 / 655 is 50, so with an integer of 1 the result
// is 150.
constexpr int32_t kFractionDivisor = 655;

// A value stored as a 16-bit fraction and a 16-bit integer, in hundredths.
int32_t Hundredths(const FunctionRecord& f, int fraction_at, int integer_at) {
    const int32_t fraction = f.U16(fraction_at).value_or(0);
    // A negative integer_at means that the value has no integer part. Words the record lacks count
    // as 0.
    const int32_t integer = integer_at < 0 ? 0 : f.U16(integer_at).value_or(0);
    return integer * 100 + fraction / kFractionDivisor;
}

bool SameColour(const DocumentState& s, int red, int green, int blue) {
    return s.colour[0] == red && s.colour[1] == green && s.colour[2] == blue;
}

// The text the initial characters cover: count characters, or with a count of 0 up to the
// next soft space.
void InitialCharactersText(Wp6Reader& r, int32_t count) {
    // Counts down but ends the loop only when a count was given; with a count of 0 it just runs
    // negative.
    int32_t left = count;
    for (;;) {
        const int b = InByte();
        if (b == -1) return;
        if (b >= 33 && b <= 127) {
            // With text output off, a printable byte is neither written nor counted.
            if ((r.state.output_mode & kOutputText) == 0) continue;
            BeginLineText(r);
            if (b == '-')
                CodeBare(codes::HardHyphen);
            else
                OutByte(b);
            --left;
        } else if (b >= 1 && b <= 32) {
            // Bytes 1 to 32 stand for characters that LowCharOf gives as a set and a number, and
            // each uses up one of the count.
            LowChar pair = LowCharOf(b);
            Wp6CharToText(pair.set, pair.number);
            // The soft space is consumed here without being written; HandleInitialCharacters
            // writes a space once its closing codes are out. With a count given, the byte goes to
            // the dispatcher like other functions.
            --left;
        } else if (b == 0x80 && count == 0) {
            return;
        } else {
            DispatchWp6Function(r, b);
            // Of the functions dispatched here, this one alone counts as a character.
            if (b == 0xCC) --left;
        }
        if (count != 0 && left <= 0) return;
    }
}

}  // namespace

int HandleHeaderFooterDistance(Wp6Reader& r) {
    std::optional<FunctionRecord> f = ReadWp6FunctionRecord(r);
    if (!f) return 0;
    std::optional<int32_t> value = f->Twips(0);
    if (!value) return 0;
    // Any subgroup other than the header's is taken as the footer's. The distance kept here enters
    // the line sums of the margin handlers.
    const bool header = f->subgroup() == kHeaderDistance;
    (header ? r.state.header_distance : r.state.footer_distance) = *value;
    DecRecord(header ? codes::HeaderDistance : codes::FooterDistance,
              {static_cast<int32_t>(static_cast<uint32_t>(*value) / 240), *value});
    return 0;
}

int HandlePageSuppression(Wp6Reader& r) {
    std::optional<FunctionRecord> f = ReadWp6FunctionRecord(r);
    if (!f) return 0;
    // The two high bits are dropped, so 0xC5 is written as 0x05, and a byte with nothing else set
    // writes no code.
    const int32_t b = f->Byte(0).value_or(0) & ~kSuppressionIgnored;
    if (b == 0) return 0;
    CodeBegin(codes::PageSuppress);
    ParamHexByteUs(b);
    CodeEnd();
    return 0;
}

int HandleMarginAdjust(Wp6Reader& r) {
    std::optional<FunctionRecord> f = ReadWp6FunctionRecord(r);
    if (!f) return 0;
    std::optional<int32_t> value = f->Byte(0);
    if (!value) return 0;
    // One function changes one side, so both start from the values in force and the other side
    // carries over. The record holds the old pair and then the new one, which is why the reader is
    // updated after it is written.
    int32_t left = r.margin_adjust_left;
    int32_t right = r.margin_adjust_right;
    (f->subgroup() == kMarginAdjustLeft ? left : right) = *value;
    DecRecord(codes::ParagraphMarginAdjust,
              {r.margin_adjust_left, r.margin_adjust_right, left, right});
    r.margin_adjust_left = left;
    r.margin_adjust_right = right;
    return 0;
}

int HandleLineNumbering(Wp6Reader& r) {
    std::optional<FunctionRecord> f = ReadWp6FunctionRecord(r);
    if (!f) return 0;
    const int32_t a = f->Byte(7).value_or(0);
    const int32_t d = f->U16(8).value_or(0);
    const int32_t c = f->U16(10).value_or(0);
    const int32_t b = f->Byte(12).value_or(0);
    // Bits 0 and 1 of a add 0x80 and 0x20, while bit 2 adds 0x40 when it is clear. With a = 0x01
    // and b = 5 the flags are 0x80 + 0x40 + 5 = 0xC5.
    int32_t flags = b;
    if ((a & 0x01) != 0) flags += 0x80;
    if ((a & 0x02) != 0) flags += 0x20;
    if ((a & 0x04) == 0) flags += 0x40;
    const int32_t twips = WpuToTwips(d);
    // The high bit of a selects a distance to which the left margin is added. For 720 twips and a
    // margin of 1440 the result is 15 with the bit set and 5 without it.
    const int32_t distance = (a & 0x80) != 0 ? (twips + r.state.left_margin) / 144 : twips / 144;
    CodeBegin(codes::LineNumbering);
    // The previous flags and distance come first, then the new ones, so the reader's copies must
    // not change until the code is written.
    ParamHexByteUs(r.line_numbering_flags);
    ParamHexByteUs(r.line_numbering_distance);
    ParamHexByteUs(flags);
    ParamHexByteUs(distance);
    ParamDecWord(c);
    CodeEnd();
    r.line_numbering_flags = flags & 0xFF;
    r.line_numbering_distance = distance & 0xFF;
    return 0;
}

int HandleInitialCharacters(Wp6Reader& r) {
    std::optional<FunctionRecord> f = ReadWp6FunctionRecord(r);
    if (!f) return 0;
    // Initial characters do not nest: one inside the text of another is passed over, so that
    // no run of such functions can pile blocks on blocks.
    if (r.in_initial_characters) return 0;
    const int32_t count = f->Byte(0).value_or(0);
    // An attribute bit takes effect only if it is set in both words.
    const auto word = static_cast<uint16_t>(f->U16(1).value_or(0) & f->U16(3).value_or(0));
    const int red = f->Byte(9).value_or(0);
    const int green = f->Byte(10).value_or(0);
    const int blue = f->Byte(11).value_or(0);
    const int32_t first = Hundredths(*f, 13, 15);
    const int32_t second = Hundredths(*f, 17, 19);
    const int32_t third = Hundredths(*f, 23, -1);
    int32_t fill = 0;
    uint16_t border = 0;
    if (f->prefix_count() > 0) {
        // Fill and border come from packets the function names; without an id, or when the lookup
        // yields nothing, they stay 0.
        if (int32_t id = f->PrefixId(2); id > 0) fill = FillPercentOf(r, id).value_or(0);
        if (int32_t id = f->PrefixId(1); id > 0) border = BorderWordOf(r, id).value_or(0);
    }

    CodeBegin(codes::WpParagraphGroup23);
    for (int32_t v : {1, first, second, third, fill})
        ParamDecWord(v);
    ParamHexWord(border);
    ParamDecWord(0);
    CodeEnd();
    // Decided once, before the text is read, so the colour codes before and after it are either
    // both written or both left out.
    const bool coloured = !SameColour(r.state, red, green, blue);
    if (coloured) EmitColor(red, green, blue);
    EmitAttributeOnCodes(word);
    // Set only while the covered text is read, since DispatchWp6Function may lead back to this
    // handler.
    r.in_initial_characters = true;
    InitialCharactersText(r, count);
    r.in_initial_characters = false;
    // The closing codes run in the reverse order of the opening ones: attributes, colour, then the
    // group record, whose 0 answers the 1 that opened it.
    EmitAttributeOffCodes(word);
    if (coloured) EmitColor(r.state.colour[0], r.state.colour[1], r.state.colour[2]);
    DecRecord(codes::WpParagraphGroup23, {0});
    // Stands in for the soft space that ended the text, placed after the closing codes so that it
    // lies outside the block.
    if (count == 0) OutByte(' ');
    return 0;
}

}  // namespace pvx::wp6
