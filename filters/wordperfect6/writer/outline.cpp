// The eight-level numbering definition, written as an outline definition (0xD3 subgroup 14)
// with its outline style packet (type 0x31), and paragraph numbers as set-number, level and
// display functions around the number's text.
#include <algorithm>
#include <string>

#include "pvx/catalogue.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "shared/wp6_file.h"
#include "writer/dispatch.h"
#include "writer/handlers.h"
#include "writer/output.h"
#include "writer/prefix.h"
#include "writer/writer_run.h"

namespace pvx::wp6::writer {

namespace {

namespace c = codes;

constexpr int kLevels = 8;
constexpr size_t kAffixMax = 5;
constexpr size_t kTemplateMax = 20;
constexpr size_t kOutlineNameMax = 12;

int WriterStyle(int style) {
    return style > 0 ? style - 1 : style;
}

// Styles 0 and 1 give '1', 2 to 5 give 'a', 'A', 'i' and 'I', and any other falls back to '1', so
// the index never leaves the table.
char Placeholder(int style) {
    static constexpr char kPlaceholders[] = "1aAiI";
    const int m = WriterStyle(style);
    return m >= 0 && m < 5 ? kPlaceholders[m] : '1';
}

// The characters of level's number template, at most 20 (the placeholder after a text before
// is still written).
std::string Template(int level) {
    const Run& w = W();
    // Steps back through each level that includes its previous one, so the template starts at the
    // nearest level that stands alone. If the first level is "1." and the second, styled 'a' with
    // the same full stop, includes it, the second gives "1.a.".
    int first = level;
    while (first > 0 && w.levels[first].include_previous != 0)
        --first;
    std::string t;
    for (int k = first; k <= level; ++k) {
        const NumberingLevel& l = w.levels[k];
        for (char ch : l.before) {
            if (t.size() >= kTemplateMax) break;
            t += ch;
        }
        if (t.size() >= kTemplateMax && l.before.empty()) return t;
        t += Placeholder(l.style);
        for (char ch : l.after) {
            if (t.size() >= kTemplateMax) return t;
            t += ch;
        }
        if (t.size() >= kTemplateMax) return t;
    }
    return t;
}

void WriteOutlineDefinition() {
    Run& w = W();
    int m[kLevels];
    for (int i = 0; i < kLevels; ++i)
        m[i] = WriterStyle(w.levels[i].style);
    Bytes f;
    // Nine prefix IDs follow: the outline style packet, added at the end of this method, and eight
    // zeros. No other packet may be added before it, or the index would name the wrong one.
    f.U8(9).U16(NextPacketIndex());
    for (int i = 0; i < 8; ++i)
        f.U16(0);
    f.U16(11).U16(0);
    for (int v : m)
        f.U8(v);
    f.U8(0x24);
    WriteFunction(0xD3, 14, 0x80, f);

    Bytes p;
    p.U16(8);
    for (int i = 2; i < 18; ++i)
        p.U8(0);
    p.U8(0x20).U8(0).U8(0);
    for (int v : m)
        p.U8(v);
    for (int i = 0; i < 9; ++i)
        p.U16(0);
    // Offset of nine 16-bit slots, after 2 + 16 + 3 + 8 = 29 bytes. They are written as zeros
    // above and filled in once each position is known: slot 0 for the end of the name, slots 1 to
    // 8 for the templates of the levels. A change to the bytes before them must change this number
    // too.
    constexpr size_t kSlots = 29;
    std::string name = "OUTL" + std::to_string(w.outline_counter++);
    if (name.size() > kOutlineNameMax) name.resize(kOutlineNameMax);
    p.Chars(name).U16(0);
    p.Set16(kSlots, static_cast<int>(p.size()));
    p.U16(0);
    for (int level = 0; level < kLevels; ++level) {
        p.Set16(kSlots + 2 * (level + 1), static_cast<int>(p.size()));
        p.Chars(Template(level)).U16(0);
    }
    p.U8(0x31);
    AddWp6Packet(9, packet::kNumbering, 2, p);
}

}  // namespace

void HandleNumberingDefinition(int /*code*/) {
    Run& w = W();
    // A missing count is -1, so the loop does not run; the levels keep their definitions and only
    // their counters restart below.
    const int n = std::min(ReadDec(), kLevels);
    for (int i = 0; i < n; ++i) {
        NumberingLevel& l = w.levels[i];
        const int32_t start = ReadDec();
        l.start = start < 0 ? 1 : start;
        l.before = ReadTextParam(kAffixMax);
        int32_t style = ReadDec();
        if (style < 0 || style > 6 || style == 1) style = 0;
        l.style = style;
        ReadDec();
        l.after = ReadTextParam(kAffixMax);
        l.include_previous = ReadDec();
    }
    CodeSkip();
    w.paragraph_numbers_off = false;
    // All eight levels restart, also those the record left out, and style 6 on any one of them
    // turns paragraph numbers off for the whole list.
    for (NumberingLevel& l : w.levels) {
        l.current = l.start;
        if (l.style == 6) w.paragraph_numbers_off = true;
    }
    if (!w.paragraph_numbers_off) WriteOutlineDefinition();
}

void HandleParagraphNumber(int code) {
    Run& w = W();
    int level = code == c::ParagraphNumberBegin ? ReadDec() : 1;
    level = std::clamp(level, 1, kLevels);
    SkipToCodeEnd();
    if (w.paragraph_numbers_off) return;
    NumberingLevel& l = w.levels[level - 1];
    Bytes set;
    // The number is written one below the counter, which then moves on: a counter of 3 writes 2
    // and becomes 4. Every deeper level goes back to its start, so numbering beneath a new number
    // begins again.
    set.U16(4).U8(1).U8(level - 1).U16(Minus(l.current, 1));
    WriteFunction(0xD8, 6, 0, set);
    l.current = Plus(l.current, 1);
    for (int k = level; k < kLevels; ++k)
        w.levels[k].current = w.levels[k].start;
    const int include = l.include_previous != 0 ? 0 : 1;
    Bytes on;
    on.U16(4).U16(0).U8(level - 1).U8(include);
    WriteFunction(0xD4, 0x32, 3, on);
    Bytes display;
    display.U16(1).U8(level - 1);
    WriteFunction(0xDA, 12, 3, display);
    if (code == c::ParagraphNumberBegin) {
        // The number's text, up to its end record, as the main text writes it.
        bool seen = false;
        bool ended = false;
        while (!w.stopped) {
            const int b = InByte();
            if (b == -1) break;
            if (b != kEsc) {
                PutTextByte(b);
                seen = true;
                continue;
            }
            if (InByte() != kGs) continue;
            int letters[3];
            bool cut = false;
            for (int& ch : letters) {
                ch = InByte();
                if (ch == -1) cut = true;
            }
            if (cut) break;
            const int inner = CodePack(letters[0], letters[1], letters[2]);
            if (inner == c::ParagraphNumberEnd) {
                SkipToCodeEnd();
                ended = true;
                break;
            }
            if (inner == c::HardReturn) {
                // A number's text never runs past its paragraph: the end stays for the
                // main loop.
                for (int i = 2; i >= 0; --i)
                    UnreadByte(letters[i]);
                // Pushed back in reverse, letters first and ESC last, so that the record is read
                // again in its own order.
                UnreadByte(kGs);
                UnreadByte(kEsc);
                break;
            }
            if (inner == c::ExtendedCharacter) {
                HandleExtendedCharacter(inner);
                seen = true;
            } else if (inner == c::CodePageCharacter) {
                HandleCodePageCharacter(inner);
                seen = true;
            } else {
                SkipToCodeEnd();
            }
        }
        // A number whose end record came without any text gets one placeholder character; a number
        // cut short by a hard return or the end of the input gets none.
        if (ended && !seen) OutByte(Placeholder(l.style));
    }
    Bytes off;
    off.U16(0);
    WriteFunction(0xD4, 0x33, 3, off);
}

}  // namespace pvx::wp6::writer
