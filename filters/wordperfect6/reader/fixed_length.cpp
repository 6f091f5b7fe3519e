// The fixed-length functions: extended characters, undo regions and attributes.
#include "pvx/catalogue.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "reader/emitters.h"
#include "reader/handlers.h"
#include "shared/wp6_charsets.h"
#include "shared/wp6_file.h"

namespace pvx::wp6 {
namespace {

constexpr int kUndoOpen = 0;
constexpr int kUndoClose = 1;
// Bit 7 cancels the attribute, and the mask 0x3F drops bits 6 and 7 from the number: 0x4C gives
// 12.
constexpr int kAttributeIgnored = 0x80;
constexpr int kAttributeNumber = 0x3F;

// The size an extra large ... fine attribute gives, in percent.
constexpr int kSizePercent[5] = {200, 150, 120, 80, 60};

// The attribute byte of an on or off function, its closing code read: -1 when there is none
// to obey.
int ReadAttributeNumber() {
    // Both bytes are consumed before the ignore bit is tested, so a cancelled attribute still
    // leaves the input at the next function.
    int attribute = InByte();
    if (attribute == -1 || InByte() == -1) return -1;
    if ((attribute & kAttributeIgnored) != 0) return -1;
    return attribute & kAttributeNumber;
}

struct AttributeCodes {
    int on;
    int off;
};

// Numbers 5 to 17.
constexpr AttributeCodes kAttributeCodes[] = {
    {codes::SuperscriptOn, codes::SuperscriptOff},
    {codes::SubscriptOn, codes::SubscriptOff},
    {codes::OutlineOn, codes::OutlineOff},
    {codes::ItalicOn, codes::ItalicOff},
    {codes::ShadowOn, codes::ShadowOff},
    {codes::RedlineOn, codes::RedlineOff},
    {codes::DoubleUnderlineOn, codes::DoubleUnderlineOff},
    {codes::BoldOn, codes::BoldOff},
    {codes::StrikeoutOn, codes::StrikeoutOff},
    {codes::UnderlineOn, codes::UnderlineOff},
    {codes::SmallCapsOn, codes::SmallCapsOff},
    {codes::BlinkOn, codes::BlinkOff},
    {codes::ReverseVideoOn, codes::ReverseVideoOff},
};

// Takes numbers from kSuperscript up to the end of kAttributeCodes; the size attributes below it
// would index before the array. Number 12 reads entry 7, the bold pair. The switch adds the
// parameters a code needs, and the default case writes the code with none.
void WriteAttributeOn(int number) {
    const int code = kAttributeCodes[number - attribute::kSuperscript].on;
    CodeBegin(code);
    switch (number) {
        case attribute::kSuperscript:
        case attribute::kSubscript:
            ParamDecWord(60);
            break;
        case attribute::kItalic:
            ParamDecWord(105);
            break;
        case attribute::kBold:
            ParamDecWord(500);
            break;
        case attribute::kStrikeout:
            ParamText("-");
            break;
        case attribute::kUnderline:
            ParamDecWord(0);
            ParamDecWord(1);
            break;
        default:
            break;
    }
    CodeEnd();
}

}  // namespace

// The character number comes before its set in the input, while Wp6CharToText takes the set first.
// Nothing is written if the input ends before the closing byte.
int HandleExtendedCharacter(Wp6Reader& /*r*/) {
    int number = InByte();
    int set = InByte();
    if (number == -1 || set == -1 || InByte() == -1) return 0;
    if (Wp6CharToText(set, number) == -1) OutByte('_');
    return 0;
}

int HandleUndo(Wp6Reader& r) {
    int type = InByte();
    // The three bytes after the type are consumed before the mode changes, so a function cut short
    // leaves the output mode as it was. A type other than open or close also leaves it alone.
    for (int i = 0; i < 3; ++i) {
        if (InByte() == -1) return 0;
    }
    if (type == kUndoOpen)
        r.state.output_mode = 0;
    else if (type == kUndoClose)
        r.state.output_mode = kOutputNormal;
    return 0;
}

int HandleAttributeOn(Wp6Reader& r) {
    const int number = ReadAttributeNumber();
    if (number < 0 || number > attribute::kLastKnown) return 0;
    DocumentState& s = r.state;
    if (number <= attribute::kFine) {
        // The percentage is applied to s.font_size in 64 bits, so the product cannot overflow: a
        // size of 200 at 150 percent gives 300. A result of 0 is replaced by the default size.
        int32_t size = static_cast<int32_t>(int64_t{s.font_size} * kSizePercent[number] / 100);
        if (size == 0) size = kDefaultFontSize;
        EmitFontSizeChange(r, s.font_size, size);
        // Counts the open size attributes, so that HandleAttributeOff can tell the last one being
        // closed.
        ++s.size_depth;
        return 0;
    }
    WriteAttributeOn(number);
    return 0;
}

int HandleAttributeOff(Wp6Reader& r) {
    const int number = ReadAttributeNumber();
    if (number < 0 || number > attribute::kLastKnown) return 0;
    DocumentState& s = r.state;
    if (number <= attribute::kFine) {
        // Only the close that brings the depth to 0 writes the base size again; an inner close
        // writes nothing. The test for a positive depth keeps an unmatched off from taking the
        // count below 0.
        if (s.size_depth > 0 && --s.size_depth == 0)
            EmitFontSizeChange(r, s.font_size, s.font_size);
        return 0;
    }
    CodeBare(kAttributeCodes[number - attribute::kSuperscript].off);
    return 0;
}

}  // namespace pvx::wp6
