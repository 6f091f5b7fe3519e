// WordPerfect 6 documents for tests, put together byte by byte from the format's layouts.
//
// The builder knows the container (header, index, packets, document area) and how functions
// are framed; it shares no code with the filters, so a test's document says what the file
// format says, not what the reader happens to do.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace wp6test {

// Little-endian numbers as bytes.
std::string U8(int value);
std::string U16(int value);
std::string U32(uint32_t value);

struct Packet {
    int type = 0;
    std::string data;
    int flags = 0;  // of its index entry
};

struct Document {
    int minor_version = 1;  // 0 WordPerfect 6.0, 1 6.1
    uint16_t encryption = 0;
    int product_type = 1;
    int file_type = 0x0A;
    int major_version = 2;
    // As stored in the header; 0 also means "behind the header".
    uint16_t index_offset = 16;
    int index_mark = 2;
    // Readers take one 14-byte slot more than the entries; without it the file ends right
    // behind the last entry.
    bool spare_slot = true;
    std::vector<Packet> packets;  // index numbers 1, 2, ... in this order
    std::string text;             // the document area

    // The whole file.
    std::string Build() const;
};

// A variable-length function: group code, subgroup, size, flags, prefix IDs (when given),
// the non-deletable size, the data, the size again and the code again.
std::string Function(int code, int subgroup, const std::string& data,
                     const std::vector<int>& prefix_ids = {}, int flags = 0);
// The same with the size of the data's non-deletable part given (Function writes 0).
std::string FunctionKept(int code, int subgroup, int kept, const std::string& data,
                         const std::vector<int>& prefix_ids = {});
// The same with a size field of its own, for damaged functions: the given size stands in both
// size fields whatever the data's length.
std::string FunctionWithSize(int code, int subgroup, int size, const std::string& data);

// Fixed-length functions.
std::string ExtendedChar(int set, int number);  // 0xF0
std::string AttributeOn(int number);            // 0xF2
std::string AttributeOff(int number);           // 0xF3
std::string Undo(int type);                     // 0xF1: 0 opens a region, 1 closes it

// Single-byte functions.
inline constexpr char kSoftSpace = '\x80';
inline constexpr char kHardReturn = '\xCC';
inline constexpr char kSoftReturn = '\xCF';
inline constexpr char kSoftHyphenLineEnd = '\x85';

// Two-byte characters (character, set 0) ended by a zero pair.
std::string WideText(const std::string& text);

// Packets.
// A font descriptor (0x55): face name as two-byte characters from offset 24, its byte length
// at 22, the family code at 10 and the flags byte at 17.
std::string FontDescriptor(const std::string& name, int family = 0, int flags = 0);
// A font name pool (0x20): one row per name.
std::string FontPool(const std::vector<std::string>& names);
// The initial font (0x25): the descriptor's index number and the size in 1/3600 inch.
std::string InitialFont(int descriptor, int size);
// A style (0x30): kind, name bytes, start and end codes.
std::string Style(int kind, const std::string& name_bytes, const std::string& start_codes,
                  const std::string& end_codes);
// A sub-document's text packet (0x08: header, footer, note or text box): a count of 1, the
// header's length, one 32-bit value, then the text.
std::string TextPacket(const std::string& text);
// A box packet (0x41): the packets it names, then nine blocks, of which block 3 holds the
// place and size and block 4 the content byte (3 an image, 4 text).
struct BoxPlace {
    int horizontal = 0;  // the byte: reference in bits 0-1, alignment in bits 2-4
    int x = 0;           // WordPerfect units
    int vertical = 0;    // reference in bit 0, alignment in bits 2-4
    int y = 0;
    int width = 0;  // 0: automatic
    int height = 0;
};
std::string BoxPacket(int content, const BoxPlace& place = {}, const std::vector<int>& ids = {});
// A box function's data without overrides: 18 bytes and an empty mask.
std::string BoxData();
// A line style (0x42) of a numbered value (0 to -5) or, with a name, of that name.
std::string LineStylePacket(int value, const std::string& name = "");
// A fill style (0x43) of a fill value (0: 10 percent ... -9: 100 percent).
std::string FillStylePacket(int value);
// A border style (0x44): its line-style IDs, the side mask (0x01 left, 0x02 right, 0x04 top,
// 0x08 bottom), and with exact sizes the four widths and four inner spacings (units).
std::string BorderStylePacket(const std::vector<int>& line_ids, int mask, bool exact = false,
                              const std::vector<int>& widths = {0, 0, 0, 0},
                              const std::vector<int>& spacings = {0, 0, 0, 0});
// A graphics list (0x40): with the list flag (packet flags bit 0) the graphics and objects
// it lists, then a picture file name.
std::string GraphicsListPacket(const std::vector<int>& ids, const std::string& name);
// A document summary record (inside a 0x12 packet): tag, then the value's bytes.
std::string SummaryRecord(int tag, const std::string& value);
// A summary date value: year and five bytes (month, day, hour, minute, second).
std::string SummaryDate(int year, int month, int day, int hour, int minute, int second);

}  // namespace wp6test
