/*
 * Converts the fixed structures at the front of a WordPerfect 6 document, namely the file header,
 * the index header and the index entries, between little-endian bytes and structs. Each write
 * function puts its fields at the offsets the matching read function uses, so a layout change has
 * to be made in both. Two helpers classify packet types and locate the data within a
 * variable-length function.
 */
#include "shared/wp6_file.h"

#include "pvx/byte_order.h"

namespace pvx::wp6 {
namespace {

constexpr uint8_t kSignature[4] = {0xFF, 'W', 'P', 'C'};
constexpr int kLittleEndian = 0;

}  // namespace

int ReadWp6Header(const uint8_t* bytes, size_t length, Wp6Header* header) {
    // The length is tested before any byte is read, because the fields below reach up to byte 15.
    if (bytes == nullptr || length < kHeaderSize) return 9;
    for (int i = 0; i < 4; ++i) {
        if (bytes[i] != kSignature[i]) return 9;
    }
    Wp6Header h;
    h.document_offset = static_cast<uint32_t>(GetInt32(bytes + 4, kLittleEndian));
    h.product_type = bytes[8];
    h.file_type = bytes[9];
    h.major_version = bytes[10];
    h.minor_version = bytes[11];
    h.encryption = GetUInt16(bytes + 12, kLittleEndian);
    h.index_offset = GetUInt16(bytes + 14, kLittleEndian);
    if (h.product_type != kProductType || h.file_type != kFileType ||
        h.major_version != kMajorVersion || h.minor_version > 1) {
        return 9;
    }
    // A protected document still has its header handed over along with result 15; with result 9
    // the caller's struct is left as it was.
    if (header != nullptr) *header = h;
    return h.encryption != 0 ? 15 : 0;
}

void WriteWp6Header(const Wp6Header& header, uint8_t out[kHeaderSize]) {
    for (int i = 0; i < 4; ++i)
        out[i] = kSignature[i];
    PutInt32(static_cast<int32_t>(header.document_offset), out + 4, kLittleEndian);
    out[8] = header.product_type;
    out[9] = header.file_type;
    out[10] = header.major_version;
    out[11] = header.minor_version;
    PutInt16(header.encryption, out + 12, kLittleEndian);
    PutInt16(header.index_offset, out + 14, kLittleEndian);
}

uint32_t IndexAreaOffset(const Wp6Header& header) {
    // A stored offset of 0 gives 16, while a stored 512 stays 512.
    return header.index_offset < kHeaderSize ? kHeaderSize : header.index_offset;
}

Wp6IndexHeader ReadIndexHeader(const uint8_t slot[kIndexSlotSize]) {
    Wp6IndexHeader h;
    h.mark = slot[0];
    h.slot_count = GetUInt16(slot + 2, kLittleEndian);
    h.packet_bytes = static_cast<uint32_t>(GetInt32(slot + 6, kLittleEndian));
    return h;
}

void WriteIndexHeader(const Wp6IndexHeader& header, uint8_t out[kIndexSlotSize]) {
    // Bytes 1, 4, 5 and 10 to 13 belong to no field, so clearing the slot first keeps leftover
    // buffer contents out of the file.
    for (int i = 0; i < kIndexSlotSize; ++i)
        out[i] = 0;
    out[0] = header.mark;
    PutInt16(header.slot_count, out + 2, kLittleEndian);
    PutInt32(static_cast<int32_t>(header.packet_bytes), out + 6, kLittleEndian);
}

Wp6IndexEntry ReadIndexEntry(const uint8_t slot[kIndexSlotSize]) {
    Wp6IndexEntry e;
    e.flags = slot[0];
    e.type = slot[1];
    e.use_count = GetUInt16(slot + 2, kLittleEndian);
    e.size = static_cast<uint32_t>(GetInt32(slot + 6, kLittleEndian));
    e.offset = static_cast<uint32_t>(GetInt32(slot + 10, kLittleEndian));
    return e;
}

void WriteIndexEntry(const Wp6IndexEntry& entry, uint8_t out[kIndexSlotSize]) {
    out[0] = entry.flags;
    out[1] = entry.type;
    PutInt16(entry.use_count, out + 2, kLittleEndian);
    // ReadIndexEntry does not read bytes 4 and 5; they are written as 0 so that the slot is fully
    // defined.
    PutInt16(0, out + 4, kLittleEndian);
    PutInt32(static_cast<int32_t>(entry.size), out + 6, kLittleEndian);
    PutInt32(static_cast<int32_t>(entry.offset), out + 10, kLittleEndian);
}

bool IsLookupPacket(int type) {
    switch (type) {
        case packet::kSubdocument:
        case packet::kLeadText:
        case packet::kGeneratedText:
        case packet::kTextC:
        case packet::kMarkedTextD:
        case packet::kMarkedTextE:
        case packet::kCrossReference:
        case packet::kText17:
        case packet::kText18:
        case packet::kHiddenText:
        case packet::kStyle:
        case packet::kNumbering:
        case packet::kGraphics:
        case packet::kBoxStyle:
        case packet::kLineStyle:
        case packet::kFillStyle:
        case packet::kBorderStyle:
        case packet::kObjectData:
        case packet::kObjectData2:
            return true;
        default:
            return false;
    }
}

int FunctionDataOffset(uint8_t flags, int prefix_count) {
    // Code, subgroup, size word, flags and the undeletable-part size word take 7 bytes. Prefix IDs
    // add a count byte and two bytes each, so two IDs put the data at offset 12.
    if ((flags & kFlagPrefixIds) == 0) return 7;
    return 8 + 2 * prefix_count;
}

}  // namespace pvx::wp6
