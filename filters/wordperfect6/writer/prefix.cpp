/*
 * Collects the packets of the document while its body is being written, then puts the file header,
 * index and packet data in front. Each added packet gets an entry in W().packets and its bytes in
 * one shared packet queue, both in the same order, so offsets follow from the sizes alone. Index
 * numbers start at 1 and follow the order of adding, which lets functions name a packet by number.
 * Use counts are settled only in Wp6WriteHeader, from counters in the run and from the first bytes
 * kept of some packets. That call comes last, since it empties and frees the queue.
 */
#include "writer/prefix.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "pvx/exit_code.h"
#include "pvx/queue.h"
#include "pvx/stream.h"
#include "shared/wp6_file.h"
#include "writer/fonts.h"
#include "writer/packets.h"

namespace pvx::wp6::writer {

namespace {

// The packet queue's block: packets of a few hundred bytes stay in memory, and a document of
// many spills in pieces of 32 KB.
constexpr int32_t kPacketQueueSize = 64 << 10;

// The 40 bytes every style packet starts with.
Bytes StyleHead(bool plain, int code_length) {
    // The code_length must equal the bytes the caller appends behind these 40, as with 27 for the
    // note numbers and 11 for headers.
    Bytes b;
    b.U16(1).U16(0).U16(4).U32(40).U32(0).U32(static_cast<uint32_t>(code_length)).U32(0).U32(0);
    b.U8(1).U8(plain ? 19 : 2).U16(0xFFFF).U16(36);
    b.U32(plain ? 161 : 144).U32(plain ? 161 : 144);
    return b;
}

// The font descriptor bytes of 60, 7700, 5900, 2700, 0 and the classification that follows.
void FontMetrics(Bytes& b) {
    b.U16(60).U16(7700).U16(5900).U16(2700).U16(0);
}

// The comparison ignores case, but the whole name must match: "SYMBOL" counts, "Symbol Set" does
// not.
bool IsSymbol(const std::string& face) {
    std::string lower;
    for (unsigned char c : face)
        lower += static_cast<char>(std::tolower(c));
    return lower == "symbol";
}

// The face name of a descriptor or style packet, from two-byte characters (first byte kept).
std::string NameAt(const std::vector<uint8_t>& data, size_t offset, size_t max) {
    std::string name;
    for (size_t i = 0; i < max && offset + 2 * i + 1 < data.size(); ++i) {
        const uint8_t lo = data[offset + 2 * i];
        const uint8_t hi = data[offset + 2 * i + 1];
        if (lo == 0 && hi == 0) break;
        name += static_cast<char>(lo);
    }
    return name;
}

// The use count a packet's index entry gets once the document is written.
uint16_t FinalUseCount(size_t entry, const Packet& p) {
    // A defined style is matched by its name first. The other style packets are known by place
    // alone: entry counts from 0, so cases 1 to 3 are index numbers 2 to 4, and the order in which
    // the opening packets are added must fit them.
    Run& w = W();
    if (p.type == packet::kStyle) {
        if (const StyleEntry* s = FindStyleByName(NameAt(p.head, 32, 12)))
            return static_cast<uint16_t>(s->uses + 1);
        switch (entry) {
            case 1:
                return static_cast<uint16_t>(w.footnote_uses + 1);
            case 2:
                return static_cast<uint16_t>(w.endnote_uses + 1);
            case 3:
                return static_cast<uint16_t>(w.header_footer_uses + 1);
            default:
                return p.uses == 0 ? 1 : p.uses;
        }
    }
    if (p.type == packet::kLineStyle && p.head.size() >= 10) {
        // The stored value is signed and equals 1 minus the style, so the bytes FE FF read as -2
        // and give style 3. Without the int16_t cast they would read as 65534 and the count would
        // be lost.
        const int v = static_cast<int16_t>(p.head[8] | (p.head[9] << 8));
        const int style = 1 - v;
        if (style >= 0 && style <= 8) return static_cast<uint16_t>(w.line_uses[style] + 1);
        return p.uses;
    }
    if (p.type == packet::kFontDescriptor) {
        // The result is the node's uses, but at least 2: 0, 1 and 2 uses all give 2, and 5 uses
        // give 5. A face without a node also gets 2.
        int32_t c = 0;
        if (const FontNode* node = FindFontNode(NameAt(p.head, 24, 57))) c = node->uses;
        if (c > 0) --c;
        if (c == 0) c = 1;
        return static_cast<uint16_t>(c + 1);
    }
    return p.uses;
}

// The bytes FinalUseCount reads: a style's name (from 32, 12 characters), a line style's value
// (at 8), a font descriptor's face name (from 24, 57 characters).
constexpr size_t kHeadBytes = 24 + 2 * 58;

// A type that FinalUseCount looks into must be listed here, because its data is otherwise only in
// the queue and not at hand when the index is written.
bool KeepsHead(int type) {
    return type == packet::kStyle || type == packet::kLineStyle || type == packet::kFontDescriptor;
}

// The queue is created on first use. Failure ends the writer, so callers need not check the
// number.
int PacketQueue() {
    Run& w = W();
    if (w.packet_queue < 0) {
        w.packet_queue = QueueCreate(kPacketQueueSize);
        if (w.packet_queue < 0) ExitWp6Writer(kExitNoMemory);
    }
    return w.packet_queue;
}

// Takes the next index number for a packet of size bytes whose data the caller puts into the
// packet queue next.
Packet& NewPacket(int flags, int type, int uses, uint64_t size) {
    // The highest index accepted is 0xFFFE, so the slot count, which includes the index header,
    // still fits in 16 bits. As packet_bytes stays within kQueueMostBytes, the subtraction cannot
    // wrap.
    Run& w = W();
    // The index area counts its slots in 16 bits, and every offset in the file is 32-bit.
    if (NextPacketIndex() >= 0xFFFF || size > kQueueMostBytes - uint64_t{w.packet_bytes})
        ExitWp6Writer(kExitNoMemory);
    Packet p;
    p.flags = static_cast<uint8_t>(flags);
    p.type = static_cast<uint8_t>(type);
    p.uses = static_cast<uint16_t>(uses);
    p.size = static_cast<uint32_t>(size);
    w.packet_bytes += p.size;
    w.packets.push_back(std::move(p));
    // The reference points into the vector and is good only until the next packet is added.
    return w.packets.back();
}

// Called once for each piece of a packet, this appends until kHeadBytes are held, so a name split
// between pieces is still kept whole.
void KeepHead(Packet& p, const uint8_t* data, size_t n) {
    if (!KeepsHead(p.type)) return;
    const size_t room = kHeadBytes - std::min(kHeadBytes, p.head.size());
    p.head.insert(p.head.end(), data, data + std::min(n, room));
}

// Moves n bytes of a queue into the packet queue; what the queue lacks is made zeros, so that
// the packet has the size its entry gives.
void MoveQueueBytes(Packet& p, int from, int64_t n) {
    const int to = PacketQueue();
    uint8_t piece[4096];
    while (n > 0) {
        const auto want = static_cast<int32_t>(std::min<int64_t>(n, sizeof piece));
        int32_t got = from >= 0 ? QueueGetBytes(from, piece, want) : 0;
        // A short read or an error is filled up with zeros, and the loop counts down by want, not
        // got. It therefore ends even when the source runs dry.
        if (got < want) std::fill(piece + std::max(got, 0), piece + want, uint8_t{0});
        KeepHead(p, piece, static_cast<size_t>(want));
        QueuePutBytes(to, piece, want);
        n -= want;
    }
}

}  // namespace

int NextPacketIndex() {
    return static_cast<int>(W().packets.size()) + 1;
}

int AddWp6Packet(int flags, int type, int uses, const std::vector<uint8_t>& data) {
    return AddPacketOfParts(flags, type, uses, data, {});
}

int AddPacketOfParts(int flags, int type, int uses, const std::vector<uint8_t>& head,
                     std::initializer_list<int> queues) {
    // The size is needed for the entry before any data moves, and reading drains the queues, so
    // their lengths are added up first. A negative length counts as 0.
    uint64_t size = head.size();
    for (int q : queues)
        if (q >= 0) size += static_cast<uint32_t>(std::max(QueueLength(q), 0));
    const int queue = PacketQueue();
    Packet& p = NewPacket(flags, type, uses, size);
    const int index = NextPacketIndex() - 1;
    // Head and queues must go into the packet queue in this order and with no other packet begun
    // in between, as nothing but the sizes separates packets there.
    KeepHead(p, head.data(), head.size());
    QueuePutBytes(queue, head.data(), static_cast<int32_t>(head.size()));
    for (int q : queues)
        if (q >= 0) MoveQueueBytes(p, q, std::max(QueueLength(q), 0));
    return index;
}

int AddQueuePacket(int flags, int type, int uses, int queue) {
    return AddPacketOfParts(flags, type, uses, {}, {queue});
}

void AddPlainStylePacket() {
    AddWp6Packet(0x0B, packet::kStyle, 2, StyleHead(true, 0));
}

void AddNoteNumberStylePacket(int endnotes) {
    // The 27 bytes are functions of 3, 11, 10 and 3 bytes. The words 11 and 10 inside the middle
    // two are their full lengths, with the opening and closing 0xDA counted, so a changed field
    // means changing those and the 27.
    Bytes b = StyleHead(false, 27);
    b.U8(0xF2).U8(5).U8(0xF2);
    b.U8(0xDA).U8(endnotes ? 16 : 14).U16(11).U8(3).U16(1).U8(0).U16(11).U8(0xDA);
    b.U8(0xDA).U8(endnotes ? 17 : 15).U16(10).U8(3).U16(0).U16(10).U8(0xDA);
    b.U8(0xF3).U8(5).U8(0xF3);
    AddWp6Packet(0x0B, packet::kStyle, 1, b);
}

void AddHeaderFooterStylePacket() {
    Bytes b = StyleHead(false, 11);
    for (int v : {0xD3, 0x05, 0x0B, 0x00, 0x00, 0x01, 0x00, 0x00, 0x0B, 0x00, 0xD3})
        b.U8(v);
    // HandleGeneratedText writes this number into its packets for kinds 2 and 3, so the style has
    // to be added before them.
    W().header_footer_style = AddWp6Packet(0x0B, packet::kStyle, 1, b);
}

void WriteBodyOpening() {
    // The data refers to index number 1, so the style meant for the body must be the first packet
    // added.
    Bytes open;
    open.U8(1).U16(1).U16(3).U8(0xFF).U8(0xFF).U8(0xFF);
    WriteFunction(0xDD, 0x0A, 0x83, open);
    Bytes close;
    close.U16(0);
    WriteFunction(0xDD, 0x0B, 0x03, close);
}

int AddFontDescriptorPacket(const FontNode& node) {
    const Run& w = W();
    const bool symbol = IsSymbol(node.face);
    Bytes b;
    FontMetrics(b);
    b.U8(0);
    // Both branches write six bytes, which keeps the face name at offset 24, where FinalUseCount
    // reads it.
    if (w.flag_u) {
        for (int i = 0; i < 6; ++i)
            b.U8(0);
    } else {
        for (int v : {1, 1, 0, 0x70, 0x60, 0})
            b.U8(v);
    }
    // A family above 0 and a family of 0 set different bits, and a negative one sets neither.
    // Family 2 with charset 0 gives 0x03 + 0x10 + 0x04 = 0x17.
    int flags = 0x03;
    if (node.family > 0) flags |= 0x10;
    if (node.family == 0) flags |= 0x20;
    flags |= node.charset > 0 ? 0x08 : 0x04;
    b.U8(flags).U8(0).U8(0);
    if (symbol) {
        b.U8(0x00).U8(0x10);
    } else {
        b.U8(w.flag_a ? 0x8A : 0x8B).U8(0x14);
    }
    // The length field counts the words that follow the name; Symbol leaves out two of them.
    const int n = static_cast<int>(node.face.size());
    b.U16(2 * n + (symbol ? 8 : 12));
    b.Chars(node.face);
    b.U16(0).U16(0);
    if (!symbol) b.U16(84).U16(84);
    b.U16(0).U16(0);
    // The use count of 0 is a placeholder; FinalUseCount replaces it at the end through the face
    // name.
    return AddWp6Packet(0, packet::kFontDescriptor, 0, b);
}

int AddInitialFontPacket(const FontNode& node) {
    Bytes b;
    // The node's index is copied at this point, so it must be set beforehand.
    b.U16(1).U16(node.index).U16(600);
    return AddWp6Packet(9, packet::kInitialFont, 1, b);
}

void AddDefaultFontNamePacket() {
    const Run& w = W();
    Bytes b;
    FontMetrics(b);
    b.U8(0);
    if (w.flag_u) {
        for (int i = 0; i < 6; ++i)
            b.U8(0);
    } else {
        for (int v : {1, 1, 0, 0x70, 0x60, 0})
            b.U8(v);
    }
    // The length 26 is 14 bytes for the seven characters of the name and 12 for the six words
    // behind it; the last byte is not counted.
    b.U8(3).U8(0).U8(0).U8(w.flag_a ? 0x8A : 0x8B).U8(0x14).U16(26);
    b.Chars("Courier");
    b.U16(0).U16(0).U16(84).U16(84).U16(0).U16(0).U8(1);
    AddWp6Packet(0, packet::kFontPool, 1, b);
}

void Wp6WriteHeader() {
    Run& w = W();
    const uint32_t n = static_cast<uint32_t>(w.packets.size());
    const uint32_t total = kIndexSlotSize * n + w.packet_bytes;

    uint8_t slot[kIndexSlotSize];
    Wp6Header header;
    // The 30 bytes are the file header and the index header slot. With packets of 100 and 50
    // bytes, data starts at 30 plus two slots, the second packet lies 100 further on, and the body
    // begins 150 after the start of the data.
    header.document_offset = total + 30;
    header.minor_version = w.version == 2 ? 1 : 0;
    uint8_t head[kHeaderSize];
    WriteWp6Header(header, head);
    for (uint8_t b : head)
        OutByte(b);

    Wp6IndexHeader index_header;
    // The index header fills a slot of its own, hence n + 1.
    index_header.slot_count = static_cast<uint16_t>(n + 1);
    index_header.packet_bytes = total;
    WriteIndexHeader(index_header, slot);
    for (uint8_t b : slot)
        OutByte(b);

    uint32_t offset = 30 + kIndexSlotSize * n;
    for (size_t i = 0; i < w.packets.size(); ++i) {
        const Packet& p = w.packets[i];
        Wp6IndexEntry entry;
        entry.flags = p.flags;
        entry.type = p.type;
        entry.use_count = FinalUseCount(i, p);
        entry.size = p.size;
        entry.offset = offset;
        offset += entry.size;
        WriteIndexEntry(entry, slot);
        for (uint8_t b : slot)
            OutByte(b);
    }
    // No queue means that no packet was added. Otherwise its bytes follow in the order the offsets
    // assumed.
    if (w.packet_queue < 0) return;
    uint8_t piece[4096];
    for (int32_t got; (got = QueueGetBytes(w.packet_queue, piece, sizeof piece)) > 0;)
        for (int32_t i = 0; i < got; ++i)
            OutByte(piece[i]);
    QueueFree(w.packet_queue);
    w.packet_queue = -1;
}

}  // namespace pvx::wp6::writer
