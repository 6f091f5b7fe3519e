// Reading the functions of the document area and the small helpers every handler shares.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "reader/byte_view.h"
#include "reader/reader_state.h"

namespace pvx::wp6 {

// A variable-length function as read for its handler: the whole function from its code byte
// to its closing code byte. Every field is read within the function: a field that would lie
// beyond its data counts as absent.
class FunctionRecord {
  public:
    explicit FunctionRecord(std::vector<uint8_t> bytes);

    int code() const { return bytes_[0]; }
    int subgroup() const { return bytes_[1]; }
    int size() const { return static_cast<int>(bytes_.size()); }
    uint8_t flags() const { return bytes_[4]; }
    // The number of prefix IDs, 0 without them.
    int prefix_count() const;
    // Prefix ID i, or -1 when the function has no such ID.
    int32_t PrefixId(int i) const;

    // A byte or a 16-bit value at data position pos (counted from the byte after the
    // non-deletable size), or std::nullopt when it lies beyond the data.
    std::optional<int32_t> Byte(int pos) const;
    std::optional<int32_t> U16(int pos) const;
    std::optional<int32_t> S16(int pos) const;
    // Twips of the unsigned 16-bit WordPerfect-unit value at data position pos.
    std::optional<int32_t> Twips(int pos) const;
    // The same at an offset from the function's code byte.
    std::optional<int32_t> ByteAt(int offset) const;
    std::optional<int32_t> U16At(int offset) const;

    // Where data position 0 stands, and where the data ends (the closing size and code).
    int data_offset() const { return data_offset_; }
    int data_end() const { return static_cast<int>(bytes_.size()) - 3; }
    // The data, and the whole function up to its closing size, as views.
    ByteView Data() const;
    ByteView All() const;

  private:
    std::vector<uint8_t> bytes_;
    int data_offset_;
};

// Reads the rest of the function whose code and subgroup the dispatcher has consumed. Ends
// the run with 16 when the size is below 5 or the input ends inside the function. Nothing
// comes back for a function flagged to be dropped: its handler then writes nothing.
std::optional<FunctionRecord> ReadWp6FunctionRecord(Wp6Reader& r);

// Two or four input bytes, low first; -1 when the input ends first.
int32_t ReadWp6Int16();
int64_t ReadWp6Int32();
// n input bytes into buffer: the count, or -1 when n is 0 or the input ends first.
int ReadWp6Bytes(uint8_t* buffer, int n);
// Reads and drops n input bytes (none when n is not above 0), stopping where the input ends.
void SkipWp6Bytes(int64_t n);

// WordPerfect strings: 16-bit characters, low byte first, ended by a 0 character or by the end
// of what holds them. The low bytes, at most max of them kept; the rest of the string is
// still read (from the input) or passed over.
inline constexpr size_t kWp6StringMax = 4096;
std::string ReadWp6String(size_t max = kWp6StringMax);
std::string Wp6StringAt(ByteView view, size_t at, size_t max = kWp6StringMax);

// Numbers in buffers, little-endian.
uint16_t GetWp6Int16(const uint8_t* bytes);
uint32_t GetWp6Int32(const uint8_t* bytes);
// (a & 0xFFFF) x (b & 0xFFFF) >> 16.
int32_t MulFixed16(int32_t a, int32_t b);

// The first byte of each two-byte character (length / 2 characters).
std::string NarrowWp6Chars(const uint8_t* chars, int length);
// Each byte of text followed by 0 (set 0), ended by a zero pair.
std::vector<uint8_t> WidenToWpChars(const std::string& text);

// Text parameters. ParamWpCharText: two-byte characters up to a zero pair, set 0 as the byte
// itself, any other set through Wp6CharToText ("_" when it has no character). ParamWpByteText:
// bytes 32-127 as they are, the others through the single-byte character table ("_" when
// that character has no text; nothing for a byte not in the table). Both end with US.
void ParamWpCharText(const std::vector<uint8_t>& chars);
void ParamWpByteText(const std::string& text);
// One character byte of document text inside a parameter (a frame byte goes out escaped).
void PutTextByte(int byte);

// The decimal digits of value, without leading zeros and without a terminator: at most five
// (a larger value gives its low five). Returns their count.
int FormatDecimalDigits(char* buffer, uint32_t value);

// A record of decimal parameters (each the low 16 bits of its value).
void DecRecord(int code, std::initializer_list<int32_t> values);

// Why a run ends with 16 at a function whose size cannot frame it.
inline constexpr char kWhyDamagedFunction[] =
    "a function of the document is damaged: its size is wrong";

// Why a run ends with 2 at a packet the file layer cannot read.
inline constexpr char kWhyPacketUnreadable[] = "a packet of the document cannot be read";

// Ends the run with code through the runtime's exit, recording why.
[[noreturn]] void AbortWp6Document(int code, const char* reason);

}  // namespace pvx::wp6
