// The container of a WordPerfect 6.0 or 6.1 document, as both WordPerfect filters see it.
//
// A document is a 16-byte header, an index area listing prefix packets, the packets, and the
// document area: text and function codes from the document-area offset to the end of the
// file. Every number is little-endian. Positions and sizes are WordPerfect units, 1200 an inch.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pvx::wp6 {

inline constexpr int kHeaderSize = 16;
inline constexpr int kIndexSlotSize = 14;  // the index header and each entry
inline constexpr uint8_t kProductType = 1;
inline constexpr uint8_t kFileType = 0x0A;
inline constexpr uint8_t kMajorVersion = 2;
inline constexpr uint8_t kIndexHeaderMark = 2;  // byte 0 of the index header

struct Wp6Header {
    uint32_t document_offset = 0;  // where the document area begins
    uint8_t product_type = kProductType;
    uint8_t file_type = kFileType;
    uint8_t major_version = kMajorVersion;
    uint8_t minor_version = 0;  // 0 WordPerfect 6.0, 1 6.1
    uint16_t encryption = 0;
    uint16_t index_offset = 0;  // as stored; readers take values below 16 as 16
};

// Reads the header from 16 bytes. 0 when it is a WordPerfect 6.0 or 6.1 document; 9 for
// anything else (too short, another signature, product, file type or version); 15 when it is
// protected.
int ReadWp6Header(const uint8_t* bytes, size_t length, Wp6Header* header);
void WriteWp6Header(const Wp6Header& header, uint8_t out[kHeaderSize]);
// Where the index area begins: its stored offset, at least just behind the header.
uint32_t IndexAreaOffset(const Wp6Header& header);

struct Wp6IndexHeader {
    uint8_t mark = kIndexHeaderMark;
    uint16_t slot_count = 1;  // counting the header itself: entries = count - 1
    uint32_t packet_bytes = 0;
};
Wp6IndexHeader ReadIndexHeader(const uint8_t slot[kIndexSlotSize]);
void WriteIndexHeader(const Wp6IndexHeader& header, uint8_t out[kIndexSlotSize]);

struct Wp6IndexEntry {
    uint8_t flags = 0;
    uint8_t type = 0;
    uint16_t use_count = 0;
    uint32_t size = 0;
    uint32_t offset = 0;  // from the start of the file
};
Wp6IndexEntry ReadIndexEntry(const uint8_t slot[kIndexSlotSize]);
void WriteIndexEntry(const Wp6IndexEntry& entry, uint8_t out[kIndexSlotSize]);

// Packet types the filters read or write.
namespace packet {
inline constexpr int kSubdocument = 0x08;
inline constexpr int kLeadText = 0x09;
inline constexpr int kGeneratedText = 0x0B;
inline constexpr int kTextC = 0x0C;
inline constexpr int kMarkedTextD = 0x0D;
inline constexpr int kMarkedTextE = 0x0E;
inline constexpr int kCrossReference = 0x0F;
inline constexpr int kOutlineNames = 0x11;
inline constexpr int kSummary = 0x12;
inline constexpr int kText17 = 0x17;
inline constexpr int kText18 = 0x18;
inline constexpr int kHiddenText = 0x1B;
inline constexpr int kFontPool = 0x20;
inline constexpr int kFontEntries = 0x22;
inline constexpr int kInitialFont = 0x25;
inline constexpr int kStyle = 0x30;
inline constexpr int kNumbering = 0x31;
inline constexpr int kGraphics = 0x40;
inline constexpr int kBoxStyle = 0x41;
inline constexpr int kLineStyle = 0x42;
inline constexpr int kFillStyle = 0x43;
inline constexpr int kBorderStyle = 0x44;
inline constexpr int kFontDescriptor = 0x55;
inline constexpr int kTableRow = 0x61;
inline constexpr int kTableCell = 0x66;
inline constexpr int kObjectData = 0x6F;
inline constexpr int kObjectData2 = 0x70;
}  // namespace packet

// Whether the reader keeps a packet of this type for the functions that name it.
bool IsLookupPacket(int type);

// The classes of the document area's bytes.
inline constexpr int kFirstSingleByteFunction = 0x80;
inline constexpr int kFirstVariableFunction = 0xD0;
inline constexpr int kLastVariableFunction = 0xEF;
inline constexpr int kFirstFixedFunction = 0xF0;

// The total length of a fixed-length function (0xF0-0xFF), both code bytes included; 0 for
// any other code.
constexpr int FixedFunctionLength(int code) {
    switch (code) {
        case 0xF0:
        case 0xF6:
        case 0xF7:
        case 0xF8:
            return 4;
        case 0xF1:
        case 0xF9:
        case 0xFA:
            return 5;
        case 0xF2:
        case 0xF3:
        case 0xF4:
        case 0xF5:
            return 3;
        case 0xFB:
        case 0xFC:
            return 6;
        case 0xFD:
        case 0xFE:
            return 8;
        case 0xFF:
            return 1;
        default:
            return 0;
    }
}

// A variable-length function: group code, subgroup, 16-bit size of the whole function, flags,
// (with flag 0x80) a count and that many 16-bit prefix IDs, the 16-bit size of the part that
// may not be deleted, the data, the size again and the group code again.
inline constexpr int kFunctionSizeOffset = 2;
inline constexpr int kFunctionFlagsOffset = 4;
inline constexpr int kFunctionPrefixCountOffset = 5;
inline constexpr int kFunctionMinimumSize = 5;  // a size below this is damage
inline constexpr uint8_t kFlagPrefixIds = 0x80;
inline constexpr uint8_t kFlagDropped = 0x40;
// The offset of data position 0 in a function whose flags and prefix count are given.
int FunctionDataOffset(uint8_t flags, int prefix_count);

// Attribute numbers of the attribute-on (0xF2) and attribute-off (0xF3) functions.
namespace attribute {
inline constexpr int kExtraLarge = 0;
inline constexpr int kVeryLarge = 1;
inline constexpr int kLarge = 2;
inline constexpr int kSmall = 3;
inline constexpr int kFine = 4;
inline constexpr int kSuperscript = 5;
inline constexpr int kSubscript = 6;
inline constexpr int kOutline = 7;
inline constexpr int kItalic = 8;
inline constexpr int kShadow = 9;
inline constexpr int kRedline = 10;
inline constexpr int kDoubleUnderline = 11;
inline constexpr int kBold = 12;
inline constexpr int kStrikeout = 13;
inline constexpr int kUnderline = 14;
inline constexpr int kSmallCaps = 15;
inline constexpr int kBlink = 16;
inline constexpr int kReverseVideo = 17;
inline constexpr int kLastKnown = 17;
}  // namespace attribute

// WordPerfect units and twips. Reader: units x 6 / 5, signed, truncating. Writer: twips x 5 / 6,
// unsigned, truncating.
inline int32_t WpuToTwips(int32_t units) {
    return static_cast<int32_t>(int64_t{units} * 6 / 5);
}
inline uint32_t TwipsToWpu(uint32_t twips) {
    return static_cast<uint32_t>(uint64_t{twips} * 5 / 6);
}
// Font sizes of the initial-font packet are 1/3600 inch.
inline int32_t FontUnitsToTwips(int32_t units) {
    return static_cast<int32_t>(int64_t{units} * 2 / 5);
}

}  // namespace pvx::wp6
