/*
 * Builds the bodies of prefix packets for line, fill, border and box styles, outline names, text
 * and subdocuments, and returns most of their indexes for callers to write into functions or other
 * packets. Dependent packets are added first: a box style adds its outline names, border and fill
 * before itself, because its body starts with their indexes. Border styles take line packet
 * indexes from the run's line_index, which AddLineStylePacket fills, so line styles must be added
 * before a border uses them. Lengths arrive in twips and are written in WordPerfect units.
 */
#include "writer/packets.h"

#include <algorithm>

#include "pvx/queue.h"
#include "shared/wp6_file.h"
#include "writer/output.h"
#include "writer/prefix.h"

namespace pvx::wp6::writer {

namespace {

// The bodies of the default line styles 1 to 6.
const std::vector<uint8_t> kLineStyles[6] = {
    {0x00, 0x00, 0x19, 0x00, 0x04, 0x00, 0x00, 0x01, 0x00, 0x00, 0x11, 0x00, 0x00, 0x10, 0x00,
     0x01, 0x0B, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x64, 0x00, 0x00},
    {0x00, 0x00, 0x26, 0x00, 0x04, 0x00, 0x00, 0x01, 0xFF, 0xFF, 0x1E, 0x00, 0x00, 0x30,
     0x00, 0x02, 0x0B, 0x00, 0x00, 0x10, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x64, 0x00,
     0x00, 0x0B, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x64, 0x00, 0x00},
    {0x00, 0x00, 0x19, 0x00, 0x04, 0x00, 0x00, 0x01, 0xFE, 0xFF, 0x11, 0x00, 0x00, 0x10, 0x00,
     0x01, 0x0B, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x64, 0x00, 0x04},
    {0x00, 0x00, 0x19, 0x00, 0x04, 0x00, 0x00, 0x01, 0xFD, 0xFF, 0x11, 0x00, 0x00, 0x10, 0x00,
     0x01, 0x0B, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x64, 0x00, 0x05},
    {0x00, 0x00, 0x19, 0x00, 0x04, 0x00, 0x00, 0x01, 0xFC, 0xFF, 0x11, 0x00, 0x00, 0x50, 0x00,
     0x01, 0x0B, 0x00, 0x00, 0x50, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x64, 0x00, 0x00},
    {0x00, 0x00, 0x19, 0x00, 0x04, 0x00, 0x00, 0x01, 0xFB, 0xFF, 0x11, 0x00, 0x00, 0xA0, 0x00,
     0x01, 0x0B, 0x00, 0x00, 0xA0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x64, 0x00, 0x00},
};

int Units(int32_t twips) {
    return static_cast<int>(TwipsToWpu(twips) & 0xFFFF);
}

// A border has a predefined number only when the whole word matches one of these patterns; a mixed
// word such as 0x2322 gives -1.
int PredefinedBorder(int word) {
    switch (word) {
        case 0:
            return 0;
        case 0x2222:
            return -2;
        case 0x3333:
            return -3;
        case 0x4444:
            return -4;
        case 0x5555:
            return -5;
        case 0x6666:
            return -6;
        case 0x5050:
            return -9;
        default:
            return -1;
    }
}

bool AnyBorderOrSpacing(const FrameDescription& d) {
    for (int i = 0; i < 4; ++i)
        if (d.borders[i] > 0 || d.spacing[i] >= 0) return true;
    return false;
}

// The alignment sits above two bits for the reference: horizontal 1 with reference 1 gives 1 * 4 +
// 2 = 6.
int HorizontalByte(const FrameDescription& d) {
    if (d.anchor == 2) return 0;
    const int code = d.reference == 0 ? 1 : d.reference == 1 ? 2 : 0;
    return (d.horizontal * 4 + code) & 0xFF;
}

int VerticalByte(const FrameDescription& d) {
    if (d.anchor == 0) return 0;
    static constexpr int kCodes[5] = {3, 0, 2, 1, 0};
    const int code = d.vertical >= 0 && d.vertical < 5 ? kCodes[d.vertical] : 0;
    return 4 * code;
}

}  // namespace

int LineStyleOfNibble(int nibble) {
    return nibble > 8 ? 1 : nibble;
}

void AddLineStylePacket(int style) {
    Run& w = W();
    if (style < 1 || style > 8) return;
    if (style > 6) {
        // Styles 7 and 8 have no body of their own and share the packet of style 1, which must
        // therefore be added before them.
        w.line_index[style] = w.line_index[1];
        ++w.line_uses[style];
        return;
    }
    w.line_uses[style] = 0;
    w.line_index[style] = AddWp6Packet(9, packet::kLineStyle, 1, kLineStyles[style - 1]);
}

int AddFillStylePacket(int percent) {
    int p = std::clamp(percent, 0, 100);
    const int r = p % 10;
    // Rounds to the nearest ten, halves up: 14 gives 10 and 15 gives 20.
    p = r < 5 ? p - r : p + 10 - r;
    // 1-4 percent rounds to nothing, which has no predefined fill: the lightest fill stands.
    if (p == 0) p = 10;
    // Runs from 0 for 10 percent to -9 for 100; 50 gives -4.
    const int number = -(p / 10 - 1);
    Bytes b;
    b.U16(0).U16(22).U16(4).U8(0).U8(1).U16(number).U16(14);
    b.U8(0).U8(0).U8(0).U8(0).U8(p).U8(255).U8(255).U8(255).U8(100).U8(0).U16(2).U8(0).U8(0);
    return AddWp6Packet(9, packet::kFillStyle, 1, b);
}

int AddBorderStylePacket(const FrameDescription& d, int extra) {
    Run& w = W();
    Bytes b;
    b.U16(extra != 0 ? 5 : 4);
    // The sides go out by the nibbles at bits 8, 0, 12 and 4, and the loops over {1, 3, 0, 2}
    // below keep the same order for borders and spacing, so the orders must change together. Word
    // 0x1234 gives styles 2, 4, 1, 3.
    for (int shift : {8, 0, 12, 4}) {
        const int style = LineStyleOfNibble((d.border_word >> shift) & 0xF);
        b.U16(w.line_index[style]);
        ++w.line_uses[style];
    }
    if (extra != 0) b.U16(w.line_index[std::clamp(extra, 0, 8)]);
    b.U16(41).U16(4).U8(0).U8(1);
    int number = PredefinedBorder(d.border_word & 0xFFFF);
    // An extra line, beyond the four sides, overrides the predefined number: -12 with a border
    // word, -11 without.
    if (extra != 0) number = d.border_word != 0 ? -12 : -11;
    b.U16(number);
    b.U16(31).U8(extra != 0 ? 0x1F : 0x0F);
    b.U8(AnyBorderOrSpacing(d) ? 2 : 0);
    b.U16(0);
    for (int i : {1, 3, 0, 2})
        b.U16(Units(std::max(d.borders[i], 0)));
    // A negative spacing counts as not given and becomes 240 twips, or 200 units; an explicit 0 is
    // kept.
    for (int i : {1, 3, 0, 2})
        b.U16(Units(d.spacing[i] < 0 ? 240 : d.spacing[i]));
    b.U16(0).U8(0).U8(0).U8(0).U8(100).U8(0).U16(0).U8(0).U8(0).U8(0).U8(100);
    return AddWp6Packet(9, packet::kBorderStyle, 2, b);
}

void AddDefaultBoxStyles() {
    Run& w = W();
    FrameDescription d;
    d.vertical = 1;
    d.wrap = 1;
    d.width = 1440;
    d.height = 1440;
    // The flag makes AddBoxStylePacket pass 1 in place of 2 to AddWp6Packet. It must be cleared
    // again, or later boxes would be added like the defaults.
    w.adding_default_boxes = true;
    for (int kind : {0, 2, 1}) {
        d.kind = kind;
        AddBoxStylePacket(d);
    }
    w.adding_default_boxes = false;
}

int AddBoxStylePacket(const FrameDescription& d) {
    Run& w = W();
    const bool fill = d.fill > 0;
    const int outline = AddOutlineNamesPacket();
    const int border = AddBorderStylePacket(d, 0);
    const int fill_index = fill ? AddFillStylePacket(d.fill) : 0;

    Bytes names;
    names.U8(0);
    if (!d.object) {
        names.U8(1).U16(d.kind == 0 ? -2 : d.kind == 1 ? -4 : 0);
    } else {
        names.U8(0).U16(16).Chars("&OLE Box");
    }

    Bytes rest;
    rest.U16(static_cast<int>(names.size())).Append(names.data());
    rest.U16(1).U8(1).U16(16).U8(0);
    rest.U8(d.anchor == 0 ? 1 : d.anchor == 1 ? 0 : 2);
    rest.U8(HorizontalByte(d));
    rest.U16(Units(d.x));
    const FormatState* saved = SavedWriterState();
    const int columns = saved != nullptr ? saved->text_columns : 0;
    if (d.anchor == 1 && d.reference == 1 && columns > 0) {
        rest.U8(1).U8(columns);
    } else {
        rest.U8(0).U8(0);
    }
    rest.U8(VerticalByte(d));
    rest.U16(d.anchor == 0 ? 0 : Units(d.y));
    // A width or height of 0 sets the leading byte to 1 and stores 1440 twips, which is 1200
    // units, as the measure.
    rest.U8(d.width == 0 ? 1 : 0).U16(Units(d.width == 0 ? 1440 : d.width));
    rest.U8(d.height == 0 ? 1 : 0).U16(Units(d.height == 0 ? 1440 : d.height));
    rest.U16(5).U8(0).U8(0).U8(0).U16(0).U16(7).U8(0).U8(0x43).U8(2).U16(0xFFFF).U16(0);
    rest.U16(5).U8(1).U16(2).U16(0).U16(5).U8(fill ? 1 : 0).U16(2).U16(0).U16(2).U8(0);
    rest.U8(d.wrap != 0 ? 0 : 3).U16(2).U8(0).U8(0);

    Bytes b;
    b.U16(fill ? 3 : 2).U16(outline).U16(border);
    if (fill) b.U16(fill_index);
    b.U16(static_cast<int>(rest.size())).Append(rest.data());
    return AddWp6Packet(9, packet::kBoxStyle, w.adding_default_boxes ? 1 : 2, b);
}

int AddOutlineNamesPacket() {
    Bytes b;
    b.U16(0x81);
    for (int i = 0; i < 15; ++i)
        b.U16(0);
    b.U8(1);
    for (int i = 0; i < 5; ++i)
        b.U8(0);
    for (int level = 1; level <= 5; ++level) {
        std::string name = "  Level ";
        name += static_cast<char>('0' + level);
        // Every name takes 16 characters, padded with zeros, so the five levels have equal size,
        // 32 bytes each.
        name.resize(16, '\0');
        b.Chars(name);
    }
    return AddWp6Packet(8, packet::kOutlineNames, 2, b);
}

int AddSubdocumentPacket(int queue) {
    const int32_t n = queue >= 0 ? std::max(QueueLength(queue), 0) : 0;
    Bytes b;
    // The header is 2 + 4 + 4 = 10 bytes long, hence the 10, and the queue's bytes come after it.
    // A queue below 0 counts as length 0.
    b.U16(1).U32(10).U32(static_cast<uint32_t>(n));
    return AddPacketOfParts(2, packet::kSubdocument, 1, b.data(), {queue});
}

int AddTextPacket(int kind, int linked, const std::string& text) {
    const int type = kind == 2 ? 0x40 : kind == 3 ? 0x0C : 0x18;
    Bytes b;
    // A linked packet is named by its index, so it must exist already, as AddObjectTextPackets
    // ensures by adding the object data first.
    if (linked != 0) b.U16(1).U16(linked).U16(1);
    b.Chars(text).U16(0);
    return AddWp6Packet(linked != 0 ? 1 : 0, type, 1, b);
}

int AddObjectTextPackets(int queue, const std::string& text) {
    const int object = AddQueuePacket(0, packet::kObjectData, 1, queue);
    return AddTextPacket(2, object, text);
}

int AddLeadTextPacket(const std::string& text, bool flag) {
    Bytes b;
    b.U16(0xFFFF).U8(flag ? 0x18 : text.empty() ? 0x48 : 0x08).U8(0x50).Chars(text).U16(0);
    return AddWp6Packet(0, packet::kLeadText, 1, b);
}

int AddPlainTextPacket(const std::string& text) {
    Bytes b;
    b.Chars(text).U16(0);
    return AddWp6Packet(0, packet::kText17, 1, b);
}

}  // namespace pvx::wp6::writer
