/*
 * Turns font records into the font pool and the functions that select a font. A font change is
 * read into a template node, classified by its name and matched against the pool in the run's
 * state; an unknown face is added with its packets before the change is written, so the functions
 * can refer to its index and position. The font table record takes a separate path: its names go
 * straight into one packet and leave the pool alone.
 */
#include "writer/fonts.h"

#include <cctype>

#include "pvx/queue.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "shared/wp6_file.h"
#include "writer/output.h"
#include "writer/prefix.h"

namespace pvx::wp6::writer {

namespace {

constexpr size_t kFontTableNameMax = 63;

struct FaceClass {
    const char* keyword;
    uint8_t family;
    uint8_t charset;
};
// The first keyword found in the name wins, so the order of rows matters.
constexpr FaceClass kFaceClasses[] = {
    {"pica", 0, 0}, {"elite", 0, 0}, {"line", 0, 0},  {"cour", 0, 1},
    {"helv", 1, 0}, {"arial", 1, 0}, {"times", 1, 1},
};

// One face name up to US, RS or the end; nested records are skipped.
std::string ReadFaceName(size_t limit, bool keep_escape) {
    std::string name;
    for (;;) {
        const int b = InByte();
        if (b == -1 || b == kUs) return name;
        if (b == kRs) {
            // Put back so that the caller can still find the end of its record.
            UnreadByte(b);
            return name;
        }
        if (b == kEsc) {
            CodeSkip();
            // With keep_escape the ESC byte itself goes into the name, in place of the record just
            // skipped.
            if (!keep_escape) continue;
        }
        if (name.size() < limit) name += static_cast<char>(b);
    }
}

void FontTableRow(Bytes& b, const std::string& name, bool last) {
    const Run& w = W();
    b.U16(60).U16(7700).U16(5900).U16(2700).U16(0).U8(0);
    if (w.flag_u) {
        for (int i = 0; i < 7; ++i)
            b.U8(0);
    } else {
        for (int v : {1, 0, 0, 0x70, 0x60, 0, 3})
            b.U8(v);
    }
    b.U8(1).U8(0).U8(w.flag_a ? 0x8A : 0x8B).U8(0x14);
    b.U16(2 * static_cast<int>(name.size()) + 12).Chars(name);
    // The last byte marks the final row with 1 and the others with 255.
    b.U16(0).U16(0).U16(84).U16(84).U16(0).U16(0).U8(last ? 1 : 255);
}

}  // namespace

// The result points into the pool, so do not hold it across AddFontNode, which appends there.
const FontNode* FindFontNode(const std::string& face) {
    for (const FontNode& node : W().fonts)
        if (node.face == face) return &node;
    return nullptr;
}

int AddFontNode(FontNode node) {
    Run& w = W();
    node.index = NextPacketIndex();
    node.uses = 0;
    AddFontDescriptorPacket(node);
    // Must run before the push below, as an empty pool is what identifies the first font.
    if (w.fonts.empty()) AddInitialFontPacket(node);
    w.fonts.push_back(node);
    return static_cast<int>(w.fonts.size()) - 1;
}

int FindOrAddFontNode(const FontNode& node) {
    const Run& w = W();
    for (size_t i = 0; i < w.fonts.size(); ++i)
        if (w.fonts[i].face == node.face) return static_cast<int>(i);
    return AddFontNode(node);
}

void ClassifyFace(FontNode& node) {
    std::string lower;
    for (unsigned char c : node.face)
        lower += static_cast<char>(std::tolower(c));
    // Stays in force for a name that holds none of the keywords.
    node.family = 1;
    node.charset = 0;
    for (const FaceClass& c : kFaceClasses) {
        if (lower.find(c.keyword) != std::string::npos) {
            node.family = c.family;
            node.charset = c.charset;
            return;
        }
    }
}

void WriteFontChange(const FontNode& tmpl) {
    Run& w = W();
    const int position = FindOrAddFontNode(tmpl);
    FontNode& node = w.fonts[static_cast<size_t>(position)];
    // The pool is keyed by face alone, so a known face in a new size reuses its node and only
    // these values change.
    node.size = tmpl.size;
    node.pitch = tmpl.pitch;
    // Scales by 2.5, so 240 becomes 600; the product is formed in 64 bits to keep it from
    // overflowing.
    const int s = static_cast<int>(static_cast<int64_t>(node.size) * 5 / 2);
    // Both functions name the font changed to: readers take the size function's font as the
    // one in force, so naming the previous font there would undo the change of face.
    for (int subgroup : {0x1A, 0x1B}) {
        Bytes b;
        b.U8(1).U16(node.index).U16(8).U16(s).U16(0);
        b.U16(position).U16(s);
        WriteFunction(0xD4, subgroup, 0x80, b);
        ++node.uses;
    }
    w.state.current_font = position;
}

void HandleFontChange(int /*code*/) {
    FontNode node;
    ReadDec();  // old pitch
    ReadDec();  // old font number
    int pitch = ReadDec();
    if (pitch <= 0) pitch = 10;
    ReadDec();  // new font number
    int size = ReadOptionalDec();
    // A missing size follows from the pitch: 12 gives 200. Pitch was made positive above, so the
    // division is defined.
    if (size < 0) size = 2400 / pitch;
    // Catches a size given as 0 and a pitch above 2400, whose quotient is 0; the next division
    // needs a nonzero size.
    if (size == 0) size = 240;
    node.size = size;
    node.pitch = 2400 / size;
    node.face = ReadFaceName(kFaceNameMax, false);
    ReadDec();
    ReadDec();
    SkipToCodeEnd();
    ClassifyFace(node);
    if (node.face.empty()) node.face = "Courier";
    WriteFontChange(node);
}

void HandleFontTable(int /*code*/) {
    W().font_table_seen = true;
    const int n = ReadDec();
    ReadDec();
    ReadHex();
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i) {
        const int peek = InByte();
        if (peek == -1) break;
        UnreadByte(peek);
        // The record's end outranks the announced count, so a count too large reads nothing beyond
        // the record.
        if (peek == kRs) break;
        ReadDec();
        names.push_back(ReadFaceName(kFontTableNameMax, true));
        ReadHex();
    }
    CodeSkip();
    Bytes b;
    for (size_t i = 0; i < names.size(); ++i)
        FontTableRow(b, names[i], i + 1 == names.size());
    AddWp6Packet(0, packet::kFontPool, 0, b);
}

}  // namespace pvx::wp6::writer
