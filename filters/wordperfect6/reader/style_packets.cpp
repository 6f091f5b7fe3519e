// Fill, border and line-style packets.
#include "reader/style_packets.h"

#include <cctype>
#include <string>
#include <vector>

#include "pvx/stream.h"
#include "reader/byte_view.h"
#include "reader/fonts.h"
#include "reader/function_record.h"
#include "reader/packet_stream.h"
#include "shared/wp6_file.h"

namespace pvx::wp6 {
namespace {

constexpr int kBorderSides = 4;
constexpr size_t kLineNameMax = 511;
// With this bit clear, ReadBorderStylePacket ignores the stored sizes and reports width 0 and
// spacing -1 for each side.
constexpr uint8_t kExactSizes = 0x02;

// Sides of a border-style packet's mask: which nibble each set bit fills (-1: the bit only
// uses up a line-style ID).
struct MaskSide {
    uint8_t bit;
    int shift;
};
constexpr MaskSide kMaskSides[] = {{0x01, 8},  {0x02, 0},  {0x04, 12}, {0x08, 4},
                                   {0x10, -1}, {0x20, -1}, {0x40, -1}};

// Up to count bytes of the input, fewer where it ends.
std::vector<uint8_t> ReadUpTo(int64_t count) {
    std::vector<uint8_t> bytes;
    for (int64_t i = 0; i < count; ++i) {
        const int b = InByte();
        // A short result is not an error here; the caller parses whatever bytes arrived.
        if (b == -1) break;
        bytes.push_back(static_cast<uint8_t>(b));
    }
    return bytes;
}

bool IsHairline(const std::string& name) {
    static constexpr char kHairline[] = "hairline";
    // sizeof counts the closing zero of the literal, so the name must have exactly 8 characters.
    if (name.size() != sizeof kHairline - 1) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(name[i])) != kHairline[i]) return false;
    }
    return true;
}

// The four values of a box's sides in the order the packets store them: second, fourth,
// first, third.
void StoreSides(int32_t (&sides)[kBorderSides], const int32_t (&values)[kBorderSides]) {
    // The packet order is left, right, top, bottom, as in the first four bits of kMaskSides; the
    // box arrays run top, left, bottom, right.
    sides[1] = values[0];
    sides[3] = values[1];
    sides[0] = values[2];
    sides[2] = values[3];
}

}  // namespace

int32_t FillPercentFor(int32_t value) {
    // Value -3 gives 10 * (1 + 3) = 40; 1 and -10 lie outside the range and give 0.
    return value <= 0 && value >= -9 ? 10 * (1 - value) : 0;
}

int LineStyleFor(int32_t value) {
    // Value -2 gives style 3.
    return value <= 0 && value >= -5 ? 1 - value : 0;
}

int32_t ReadFillStylePacket(Wp6Reader& /*r*/) {
    const int32_t n = ReadWp6Int16();
    if (n == -1) return 0;
    // Passes over n four-byte entries and three words to reach the fill value.
    SkipWp6Bytes(4 * int64_t{n} + 2 + 2 + 2);
    const int32_t value = ReadWp6Int16();
    // The end of input is tested before the cast. The cast then makes the value signed: 0xFFFD
    // becomes -3, hence 40 percent.
    return value == -1 ? 0 : FillPercentFor(static_cast<int16_t>(value));
}

uint16_t ReadBorderStylePacket(Wp6Reader& r) {
    const int32_t n = ReadWp6Int16();
    if (n == -1) return 0;
    int32_t ids[kBorderSides] = {0, 0, 0, 0};
    for (int32_t i = 0; i < n; ++i) {
        const int32_t id = ReadWp6Int16();
        if (id == -1) return 0;
        // IDs past the fourth are read only to keep the stream in step.
        if (i < kBorderSides) ids[i] = id;
    }
    const int32_t rest = ReadWp6Int16();
    if (rest == -1) return 0;
    // The rest of the packet is taken into memory first, because the loop over the sides opens
    // line-style packets and the parsing must not depend on the stream position.
    const std::vector<uint8_t> bytes = ReadUpTo(rest);
    ByteCursor all{ByteView(bytes)};
    // The first part: two bytes, then a length and that many bytes to pass over.
    ByteCursor first{all.Block(static_cast<size_t>(all.U16()))};
    first.Skip(2);
    const int32_t skipped = first.S16();
    if (skipped > 0) first.Skip(static_cast<size_t>(skipped));
    ByteCursor part{all.Block(static_cast<size_t>(all.U16()))};

    uint16_t word = 0;
    const int32_t mask = part.U8();
    const int used = std::min<int32_t>(n, kBorderSides);
    int next = 0;
    for (const MaskSide& side : kMaskSides) {
        if ((mask & side.bit) == 0) continue;
        // IDs are handed out in the order of the set bits, not by side. Mask 0x05 with IDs 7 and 9
        // gives 7 to the left and 9 to the top; if their styles are 1 and 2, the word becomes
        // 0x2100. Bits beyond the IDs kept get -1, hence style 0.
        const int id = next < used ? ids[next] : -1;
        // Must advance before the shift test, since a bit without a side still uses up its ID.
        ++next;
        if (side.shift < 0) continue;
        const int style = id > 0 ? ReadLineStylePacket(r, id) : 0;
        word = static_cast<uint16_t>(word | (style & 0x0F) << side.shift);
    }

    const int32_t flags = part.U8();
    part.Skip(2);
    int32_t widths[kBorderSides];
    int32_t spacings[kBorderSides];
    for (int32_t& w : widths)
        w = part.S16();
    for (int32_t& s : spacings)
        s = part.S16();
    const bool exact = (flags & kExactSizes) != 0;
    for (int i = 0; i < kBorderSides; ++i) {
        widths[i] = exact ? WpuToTwips(widths[i]) : 0;
        spacings[i] = exact ? WpuToTwips(spacings[i]) : -1;
    }
    if (r.box != nullptr) {
        StoreSides(r.box->border_widths, widths);
        StoreSides(r.box->inner_spacings, spacings);
    }
    return word;
}

int ReadLineStylePacket(Wp6Reader& r, int32_t id) {
    const Wp6QueuedPacket* p = FindQueuedPacket(r, id);
    // Zero also for a packet of another type, so a wrong ID leaves the side without a line.
    if (p == nullptr || p->type != packet::kLineStyle) return 0;
    PacketScope scope(r, p->offset, p->size);
    if (!scope.open()) return 0;
    const int32_t n = ReadWp6Int16();
    if (n == -1) return 0;
    SkipWp6Bytes(4 * int64_t{n} + 6);
    const int32_t raw = ReadWp6Int16();
    if (raw == -1) return 0;
    const auto m = static_cast<int16_t>(raw);
    // Zero or below is a numbered style; above zero, the value is the length in bytes of a name
    // that follows.
    if (m <= 0) return LineStyleFor(m);
    std::string name;
    for (int i = 0; i < m; ++i) {
        const int b = InByte();
        if (b == -1) break;
        // Only the first byte of each pair is kept, so 16 bytes yield the 8 characters of
        // "hairline". Names other than that one count as style 1.
        if (i % 2 == 0 && name.size() < kLineNameMax) name.push_back(static_cast<char>(b));
    }
    return IsHairline(name) ? kLineHairline : 1;
}

std::optional<int32_t> FillPercentOf(Wp6Reader& r, int32_t id) {
    const Wp6QueuedPacket* p = FindQueuedPacket(r, id);
    // Nothing is returned only when the packet cannot be found or opened. One that opens but ends
    // early gives 0, and HandleBorderFill then goes on.
    if (p == nullptr) return std::nullopt;
    const Wp6QueuedPacket packet = *p;
    PacketScope scope(r, packet.offset, packet.size);
    if (!scope.open()) return std::nullopt;
    return ReadFillStylePacket(r);
}

std::optional<uint16_t> BorderWordOf(Wp6Reader& r, int32_t id) {
    const Wp6QueuedPacket* p = FindQueuedPacket(r, id);
    if (p == nullptr) return std::nullopt;
    // A copy, so that reading further packets does not depend on the pointer the lookup returned.
    const Wp6QueuedPacket packet = *p;
    PacketScope scope(r, packet.offset, packet.size);
    if (!scope.open()) return std::nullopt;
    return ReadBorderStylePacket(r);
}

}  // namespace pvx::wp6
