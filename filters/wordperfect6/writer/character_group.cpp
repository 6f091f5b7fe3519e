// Character-group settings (0xD4: spacing, colour, language, block protection, hidden text,
// shading) and the tab group (0xE0: tabs, indents, centring and flush right).
#include "pvx/catalogue.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "writer/handlers.h"
#include "writer/output.h"
#include "writer/writer_run.h"

namespace pvx::wp6::writer {

namespace {

namespace c = codes;

// The two letters carry a terminating null, so a row's code can be handed out as a C string.
struct LanguageRow {
    int id;
    char code[3];
};
// Windows language ids and WordPerfect's two-letter codes; rows with id 0 are never chosen.
constexpr LanguageRow kLanguages[] = {
    {0, "AF"},    {1027, "CA"}, {1029, "CZ"}, {1050, "HR"}, {1030, "DK"}, {1043, "NL"},
    {1033, "US"}, {3081, "OZ"}, {3000, "CE"}, {2057, "UK"}, {1035, "SU"}, {3084, "CF"},
    {1036, "FR"}, {0, "GA"},    {1031, "DE"}, {2055, "SD"}, {1032, "GR"}, {1038, "MA"},
    {1039, "IS"}, {1040, "IT"}, {1041, "JP"}, {2068, "NO"}, {1045, "PL"}, {1046, "BR"},
    {2070, "PO"}, {1049, "RU"}, {1051, "SL"}, {0, "SO"},    {1034, "ES"}, {1053, "SV"},
    {1055, "TR"}, {0, "YK"},    {0, "??"},
};

// Values of pending_alignment: a begin code in HandleTabGroup sets one, and HandleAlignmentEnd
// compares it with its own kind and clears it.
constexpr int kNoAlignment = 0;
constexpr int kFlushRight = 1;
constexpr int kCentre = 2;

// The first matching row wins. A zero, negative or unlisted id gives "US", so the result is never
// null and the caller can index both letters.
const char* LanguageCode(int id) {
    if (id > 0) {
        for (const LanguageRow& row : kLanguages)
            if (row.id == id) return row.code;
    }
    return "US";
}

void Setting(int subgroup, int flags, const Bytes& b) {
    WriteFunction(0xD4, subgroup, flags, b);
}

// The payload starts with a zero word. The position follows only on request, cut to its low 16
// bits, so a negative one goes out in two's complement.
void TabFunction(int subgroup, bool with_position, int32_t twips) {
    Bytes b;
    b.U16(0);
    if (with_position) b.U16(static_cast<int>(TwipsToWpu(twips) & 0xFFFF));
    WriteFunction(0xE0, subgroup, 0, b);
}

}  // namespace

// Fields are positional: each case reads them in stream order, passes over the rest of the code
// and only then writes, so a case that returns early has still consumed its record.
void HandleCharacterSetting(int code) {
    Bytes b;
    switch (code) {
        case c::WpCharacterGroup0: {
            ReadHex();
            const int v = ReadHex();
            SkipToCodeEnd();
            // The leading 2 counts the bytes of the 16-bit value after it. The one-byte settings
            // below begin with 1 in the same way, and the colours with 3.
            b.U16(2).U16(v);
            Setting(0, 0, b);
            return;
        }
        case c::LetterSpacingOn: {
            const int direction = ReadDec();
            SkipToCodeEnd();
            // Only direction 0 turns the setting on; other values are consumed without output.
            if (direction != 0) return;
            b.U16(1).U8(1);
            Setting(0x16, 0, b);
            return;
        }
        case c::LetterSpacingOff:
            SkipToCodeEnd();
            b.U16(1).U8(0);
            Setting(0x16, 0, b);
            return;
        case c::ColorOn: {
            // The first field is read only to reach red, green and blue.
            ReadDec();
            const int red = ReadDec();
            const int green = ReadDec();
            const int blue = ReadDec();
            SkipToCodeEnd();
            b.U16(3).U8(red).U8(green).U8(blue);
            Setting(0x18, 0, b);
            return;
        }
        case c::ColorOff:
            SkipToCodeEnd();
            // Ending a colour writes 0, 0, 0; a colour that was in force before it is not brought
            // back.
            b.U16(3).U8(0).U8(0).U8(0);
            Setting(0x18, 0, b);
            return;
        case c::Language: {
            const int id = ReadDec();
            SkipToCodeEnd();
            const char* letters = LanguageCode(id);
            // Id 1031, for example, finds "DE" and gives the bytes D, E, ?, ?.
            b.U16(2).U8(letters[0]).U8(letters[1]).U8('?').U8('?');
            Setting(0x1C, 0, b);
            return;
        }
        case c::BlockProtect: {
            const int f = ReadDec();
            SkipToCodeEnd();
            b.U16(1).U8(f);
            Setting(0x1F, 0, b);
            return;
        }
        case c::WpCharacterGroup40:
            SkipToCodeEnd();
            b.U8(0).U8(0);
            Setting(0x28, 0, b);
            return;
        case c::HiddenAttrOn:
        case c::HiddenAttrOff:
            CodeSkip();
            b.U16(0);
            // On and off differ only in the subgroup; unlike the other settings here, both pass
            // flags 1.
            Setting(code == c::HiddenAttrOn ? 0x42 : 0x43, 1, b);
            return;
        case c::Shading: {
            // LookAheadCellShading in columns_tables.cpp takes its percent from the second field
            // of this same code, so the two readers must agree on the field order.
            const int kind = ReadDec();
            const int percent = ReadDec();
            CodeSkip();
            if (kind != 0) return;
            b.U16(1).U8(percent);
            Setting(0x19, 0, b);
            return;
        }
        default:
            CodeSkip();
            return;
    }
}

void HandleMacintoshImage(int /*code*/) {
    SkipToCodeEnd();
}

void HandleSingleByte144(int /*code*/) {
    SkipToCodeEnd();
    OutByte(0x90);
}

// Each tab code becomes one 0xE0 function whose subgroup tells the kind. The flush-right and
// centre codes also leave a mark in pending_alignment for HandleAlignmentEnd.
void HandleTabGroup(int code) {
    Run& w = W();
    switch (code) {
        case c::Indent: {
            ReadDec();
            const int32_t columns = ReadDec();
            ReadDec();
            int32_t twips = ReadDec();
            SkipToCodeEnd();
            // A value of -1 means that no twips were given; the column number then counts 144
            // twips each, so column 5 becomes 720.
            if (twips == -1) twips = Scaled(columns, 144);
            TabFunction(0x30, true, twips);
            return;
        }
        case c::MarginRelease: {
            ReadDec();
            ReadDec();
            const int32_t t = ReadDec();
            SkipToCodeEnd();
            // Without a twips value the position word is left out altogether; there is no fallback
            // to columns as for Indent.
            TabFunction(0x00, t != -1, t);
            return;
        }
        case c::DoubleIndent:
            SkipToCodeEnd();
            TabFunction(0x38, false, 0);
            return;
        case c::AdvanceToNextStop:
            SkipToCodeEnd();
            TabFunction(0x11, false, 0);
            return;
        case c::CenterTabPrefix:
            SkipToCodeEnd();
            // An AdvanceToNextStop directly behind the prefix is taken along with it, so the pair
            // gives 0x51 alone and not a further 0x11.
            CodeTakeIf(c::AdvanceToNextStop);
            TabFunction(0x51, false, 0);
            return;
        case c::DecimalTab:
            SkipToCodeEnd();
            TabFunction(0xD1, false, 0);
            return;
        case c::FlushRightBegin: {
            // Under justification 3 the code writes nothing. HandleAlignmentEnd makes the same
            // test, so begin and end are dropped together; change both or neither.
            if (w.state.justification == 3) {
                CodeSkip();
                return;
            }
            const int kind = ReadDec();
            SkipToCodeEnd();
            TabFunction(kind == 10 ? 0x80 : 0x01, false, 0);
            w.pending_alignment = kFlushRight;
            return;
        }
        case c::CenterBegin: {
            // The same rule as for flush right, here with justification 2.
            if (w.state.justification == 2) {
                CodeSkip();
                return;
            }
            const int kind = ReadDec();
            SkipToCodeEnd();
            TabFunction(kind == 0 ? 0x40 : 0x49, false, 0);
            w.pending_alignment = kCentre;
            return;
        }
        default:
            CodeSkip();
            return;
    }
}

void HandleAlignmentEnd(int code) {
    Run& w = W();
    const bool flush = code == c::FlushRightEnd;
    // Has to mirror the tests in HandleTabGroup: the begin was dropped under this justification,
    // so there is nothing to close.
    if (w.state.justification == (flush ? 3 : 2)) {
        CodeSkip();
        return;
    }
    SkipToCodeEnd();
    // The closing byte needs an open begin of the same kind. After CenterBegin a FlushRightEnd
    // writes nothing but still clears the mark, so a later CenterEnd writes nothing either.
    if (w.pending_alignment == (flush ? kFlushRight : kCentre)) OutByte(0x88);
    w.pending_alignment = kNoAlignment;
}

}  // namespace pvx::wp6::writer
