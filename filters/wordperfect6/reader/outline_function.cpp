// The outline definition function (0xD3 0x0E): the numbering of the eight outline levels from
// the outline packet it names.
#include <cstring>
#include <memory>
#include <vector>

#include "pvx/catalogue.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "reader/byte_view.h"
#include "reader/fonts.h"
#include "reader/function_record.h"
#include "reader/handlers.h"
#include "reader/packet_stream.h"

namespace pvx::wp6 {
namespace {

// An outline packet is small; what lies beyond this is not read.
constexpr size_t kOutlinePacketMax = size_t{1} << 20;
constexpr int kLevelStylesAt = 28;  // the function's own level styles, one byte a level
// The affix buffers hold 8 bytes, so five characters leave room for the terminator that strlen and
// the writers look for.
constexpr size_t kAffixMax = 5;
constexpr int kTypeWithValues = 5;
constexpr int kStyleNameNumbered = 174;
constexpr int kStyleNameLegal = 175;
constexpr int kStyleNameBullets = 176;
constexpr int kStyleNameLegal2 = 178;

// The numbering styles of the WordPerfect values 0-5.
int StyleOf(int value) {
    // Value 5 maps to style 1, and 1 to 4 move up by one. The -1 for other values tells the
    // callers to leave the level's style as it is.
    static constexpr int kStyles[6] = {0, 2, 3, 4, 5, 1};
    return value >= 0 && value < 6 ? kStyles[value] : -1;
}

// A string of this packet: 16-bit characters up to the first whose low byte is 0.
int SkipString(ByteCursor& c) {
    // Keeps the low byte of the first character, which callers can use as a code for the whole
    // string. An empty string or exhausted input gives 0; the ending character is consumed too.
    int first = -1;
    while (c.left() >= 2) {
        const int32_t ch = c.U16() & 0xFF;
        if (first == -1) first = ch;
        if (ch == 0) break;
    }
    return first == -1 ? 0 : first;
}

void SetAffix(char (&affix)[8], const char* text) {
    // strncpy writes no terminator when the text fills all five places, so the buffer is zeroed
    // first.
    std::memset(affix, 0, sizeof affix);
    std::strncpy(affix, text, kAffixMax);
}

// The numbering strings: for each level the text before its number, the number, the text
// after it; a 0 character moves to the next level.
void ReadNumberingStrings(Wp6Reader& r, ByteCursor& c) {
    int level = 0;
    bool after = false;
    // Marks the affixes this packet has begun to replace. The old text is cleared at the first new
    // character, so an affix the packet says nothing about keeps its former value.
    bool started[kOutlineLevels][2] = {};
    while (level < kOutlineLevels && c.left() >= 2) {
        const int ch = c.U16() & 0xFF;
        if (ch == 0) {
            ++level;
            after = false;
            continue;
        }
        // One of these characters stands for the number itself: it is not stored, and what follows
        // it goes to the after text. The characters "(", "1", ")" and 0 give "(" before and ")"
        // after. The test for 0 has to come first, because strchr would match the terminator.
        if (std::strchr("01AIai", ch) != nullptr) {
            after = true;
            continue;
        }
        OutlineLevel& l = r.outline[level];
        char(&text)[8] = after ? l.after : l.before;
        bool& begun = started[level][after ? 1 : 0];
        if (!begun) {
            std::memset(text, 0, sizeof text);
            begun = true;
        }
        const size_t length = std::strlen(text);
        // Characters past the fifth are read but dropped, which keeps the last bytes of the buffer
        // zero.
        if (length < kAffixMax) text[length] = static_cast<char>(ch);
    }
}

// Replaces the affixes and styles of the eight levels for a style name that implies them. Bullets
// go into the before text with style 6; the other names give style 0 and a dot before the number
// from the second level on.
void SetAllLevels(Wp6Reader& r, int name) {
    static const char kBullets[kOutlineLevels] = {'\xFA', 'o', '-', '\xFE', '*', '+', '\xFA', 'x'};
    for (int i = 0; i < kOutlineLevels; ++i) {
        OutlineLevel& l = r.outline[i];
        l.level = 1;
        l.value28 = 1;
        SetAffix(l.after, "");
        if (name == kStyleNameBullets) {
            l.style = 6;
            const char bullet[2] = {kBullets[i], '\0'};
            SetAffix(l.before, bullet);
        } else {
            l.style = 0;
            SetAffix(l.before, i == 0 ? "" : ".");
            l.value24 = i == 0 ? 0 : 1;
        }
    }
}

void ReadOutlinePacket(Wp6Reader& r, const Wp6QueuedPacket& p) {
    std::vector<uint8_t> bytes;
    {
        // The inner block closes the sub-stream before parsing starts, so the parser works on a
        // copy and the input is already back where it was. If the sub-stream is refused, the
        // levels stay as they are.
        PacketScope scope(r, p.offset, p.size);
        if (!scope.open()) return;
        for (size_t i = 0; i < kOutlinePacketMax; ++i) {
            const int b = InByte();
            if (b == -1) break;
            bytes.push_back(static_cast<uint8_t>(b));
        }
    }
    ByteCursor c{ByteView(bytes)};
    c.Skip(2 + 16 + 1 + 2);
    for (int level = 0; level < kOutlineLevels; ++level) {
        const int32_t type = c.U8();
        // StyleOf knows no value 6, so it is handled here, with the same style as value 0. Other
        // unknown types leave the level's style alone.
        if (type == 6) {
            r.outline[level].style = 0;
        } else if (const int style = StyleOf(type); style != -1) {
            r.outline[level].style = style;
        }
        // A level of this type has 48 more bytes and a string behind its type byte. They must be
        // passed over, or the next level's type would be read from inside them.
        if (type == kTypeWithValues) {
            c.Skip(24 * 2);
            SkipString(c);
        }
    }
    const int32_t position = c.U16();
    c.Skip(8 * 2);
    const int name = SkipString(c);
    // The position counts from the start of the packet and is followed forwards only: with the
    // cursor at 100, a position of 120 skips 20 bytes and one of 80 skips none.
    if (static_cast<size_t>(position) > c.position()) c.Skip(position - c.position());
    SkipString(c);
    // An empty name string gives 0 and so takes this branch. A name code that neither branch
    // covers leaves the affixes unchanged.
    if (name <= kStyleNameNumbered)
        ReadNumberingStrings(r, c);
    else if (name == kStyleNameLegal || name == kStyleNameLegal2 || name == kStyleNameBullets)
        SetAllLevels(r, name);
}

void WriteBefore(const char* text) {
    for (size_t i = 0; i < kAffixMax && text[i] != '\0'; ++i) {
        // Where char is signed, a bullet such as 0xFA would be negative; the cast gives
        // ParamHexByteUs the value 250.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 32 || c > 127) {
            CodeBegin(codes::ExtendedCharacter);
            ParamHexByteUs(c);
            CodeEnd();
        } else {
            PutTextByte(c);
        }
    }
    OutByte(kUs);
}

}  // namespace

int HandleOutlineDefinition(Wp6Reader& r) {
    std::optional<FunctionRecord> f = ReadWp6FunctionRecord(r);
    if (!f) return 0;
    // Cleared before the packet is looked up, so the first level starts afresh even when no packet
    // is found. The other seven keep what they held.
    r.outline[0] = OutlineLevel{0, {}, 0, {}, 0, 0};
    const Wp6QueuedPacket* found = FindQueuedPacket(r, f->PrefixId(0));
    if (found == nullptr) return 0;
    ReadOutlinePacket(r, *found);
    for (int level = 0; level < kOutlineLevels; ++level) {
        // The function's own style bytes are applied after the packet and so override its styles.
        // A missing byte becomes -1, which StyleOf rejects, and the packet's style stands.
        const int style = StyleOf(f->ByteAt(kLevelStylesAt + level).value_or(-1));
        if (style != -1) r.outline[level].style = style;
    }
    CodeBegin(codes::NumberingDefinition);
    ParamDecWord(kOutlineLevels);
    for (const OutlineLevel& l : r.outline) {
        ParamDecWord(1);
        WriteBefore(l.before);
        ParamDecWord(l.style);
        ParamDecWord(0);
        ParamText(l.after, strnlen(l.after, kAffixMax));
        ParamDecWord(l.value24);
    }
    CodeEnd();
    return 0;
}

}  // namespace pvx::wp6
