/*
 * Turns the input bytes of a variable-length function into a record whose fields can be read by
 * position, and supplies the number, string and parameter helpers used around it.
 * ReadWp6FunctionRecord frames the function by its size word and reads it whole; the accessors
 * then check their offsets against the end of the data and give an absent value beyond it. The
 * reading helpers take bytes from the current input position, so their order of calls is the order
 * of the fields. Damage that makes framing impossible ends the run.
 */
#include "reader/function_record.h"

#include "pvx/records.h"
#include "pvx/run.h"
#include "pvx/stream.h"
#include "pvx/warnings.h"
#include "shared/wp6_charsets.h"
#include "shared/wp6_file.h"

namespace pvx::wp6 {
namespace {

// Needs at least the five bytes up to the flags. The prefix count is read only when it is flagged
// and present; otherwise it counts as 0.
int DataOffsetOf(const std::vector<uint8_t>& bytes) {
    const uint8_t flags = bytes[kFunctionFlagsOffset];
    int count = 0;
    if ((flags & kFlagPrefixIds) != 0 && bytes.size() > kFunctionPrefixCountOffset)
        count = bytes[kFunctionPrefixCountOffset];
    return FunctionDataOffset(flags, count);
}

}  // namespace

// The offset is worked out from bytes_, not from the parameter, which has been moved from by then.
// This relies on bytes_ being declared before data_offset_.
FunctionRecord::FunctionRecord(std::vector<uint8_t> bytes)
    : bytes_(std::move(bytes)), data_offset_(DataOffsetOf(bytes_)) {}

int FunctionRecord::prefix_count() const {
    // A function of 5 bytes ends before the count it flags.
    if ((flags() & kFlagPrefixIds) == 0 || bytes_.size() <= kFunctionPrefixCountOffset) return 0;
    return bytes_[kFunctionPrefixCountOffset];
}

int32_t FunctionRecord::PrefixId(int i) const {
    if (i < 0 || i >= prefix_count()) return -1;
    // IDs are two bytes each from offset 6, so ID 2 is at offset 10. The count byte may promise
    // more IDs than the function holds, and U16At then gives nothing.
    std::optional<int32_t> id = U16At(6 + 2 * i);
    return id ? *id : -1;
}

ByteView FunctionRecord::Data() const {
    const int end = data_end();
    // A short function can have its computed data offset at or past the end; the subtraction below
    // must not go negative.
    if (data_offset_ >= end) return ByteView();
    return ByteView(std::span<const uint8_t>(bytes_).subspan(
        static_cast<size_t>(data_offset_), static_cast<size_t>(end - data_offset_)));
}

ByteView FunctionRecord::All() const {
    return ByteView(std::span<const uint8_t>(bytes_).first(static_cast<size_t>(data_end())));
}

std::optional<int32_t> FunctionRecord::ByteAt(int offset) const {
    if (offset < 0 || offset >= data_end()) return std::nullopt;
    return bytes_[static_cast<size_t>(offset)];
}

std::optional<int32_t> FunctionRecord::U16At(int offset) const {
    // Both bytes must lie before the closing size and code: in a function of 12 bytes the data
    // ends at 9, so the last valid offset is 7.
    if (offset < 0 || offset + 1 >= data_end()) return std::nullopt;
    return GetWp6Int16(&bytes_[static_cast<size_t>(offset)]);
}

std::optional<int32_t> FunctionRecord::Byte(int pos) const {
    // A negative position would otherwise reach back into the header, where ByteAt would accept
    // it.
    if (pos < 0) return std::nullopt;
    return ByteAt(data_offset_ + pos);
}

std::optional<int32_t> FunctionRecord::U16(int pos) const {
    if (pos < 0) return std::nullopt;
    return U16At(data_offset_ + pos);
}

std::optional<int32_t> FunctionRecord::S16(int pos) const {
    std::optional<int32_t> v = U16(pos);
    if (!v) return v;
    // Reads the value as two's complement: 0xFFFF becomes -1.
    return static_cast<int16_t>(*v);
}

std::optional<int32_t> FunctionRecord::Twips(int pos) const {
    std::optional<int32_t> v = U16(pos);
    if (!v) return v;
    return WpuToTwips(*v);
}

std::optional<FunctionRecord> ReadWp6FunctionRecord(Wp6Reader& r) {
    int32_t size = ReadWp6Int16();
    // Also catches an input that ends inside the size word, since ReadWp6Int16 then gives -1.
    if (size < kFunctionMinimumSize) AbortWp6Document(kExitDamagedStructure, kWhyDamagedFunction);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    // The dispatcher and the size read have already consumed these four bytes; putting them back
    // makes offsets count from the code byte.
    bytes[0] = static_cast<uint8_t>(r.current_code);
    bytes[1] = static_cast<uint8_t>(r.current_subgroup);
    bytes[2] = static_cast<uint8_t>(size & 0xFF);
    bytes[3] = static_cast<uint8_t>(size >> 8);
    for (int32_t i = 4; i < size; ++i) {
        int b = InByte();
        if (b == -1) AbortWp6Document(kExitDamagedStructure, why::kInputEndsEarly);
        bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(b);
    }
    // Tested after the whole function has been read, so the input stands at the next function even
    // when this one is dropped.
    if ((bytes[kFunctionFlagsOffset] & kFlagDropped) != 0) return std::nullopt;
    return FunctionRecord(std::move(bytes));
}

int32_t ReadWp6Int16() {
    int lo = InByte();
    if (lo == -1) return -1;
    int hi = InByte();
    if (hi == -1) return -1;
    return lo | hi << 8;
}

// The 64-bit result keeps the full value 0xFFFFFFFF apart from the -1 that reports the end of
// input.
int64_t ReadWp6Int32() {
    int64_t value = 0;
    for (int i = 0; i < 4; ++i) {
        int b = InByte();
        if (b == -1) return -1;
        value |= int64_t{b} << (8 * i);
    }
    return value;
}

// On failure the buffer may already hold the bytes read before the input ended.
int ReadWp6Bytes(uint8_t* buffer, int n) {
    if (n <= 0) return -1;
    for (int i = 0; i < n; ++i) {
        int b = InByte();
        if (b == -1) return -1;
        buffer[i] = static_cast<uint8_t>(b);
    }
    return n;
}

void SkipWp6Bytes(int64_t n) {
    for (int64_t i = 0; i < n; ++i) {
        if (InByte() == -1) return;
    }
}

std::string ReadWp6String(size_t max) {
    std::string text;
    for (;;) {
        const int32_t c = ReadWp6Int16();
        // Stops on the 0 terminator and on the -1 of an ended input alike. Characters past max are
        // read but not kept, which leaves the input behind the string.
        if (c <= 0) break;
        if (text.size() < max) text.push_back(static_cast<char>(c & 0xFF));
    }
    return text;
}

std::string Wp6StringAt(ByteView view, size_t at, size_t max) {
    std::string text;
    for (size_t i = at; text.size() < max; i += 2) {
        std::optional<int32_t> c = view.U16(i);
        if (!c || *c == 0) break;
        text.push_back(static_cast<char>(*c & 0xFF));
    }
    return text;
}

uint16_t GetWp6Int16(const uint8_t* bytes) {
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

uint32_t GetWp6Int32(const uint8_t* bytes) {
    return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
           uint32_t{bytes[3]} << 24;
}

int32_t MulFixed16(int32_t a, int32_t b) {
    // The product is formed unsigned because 0xFFFF times 0xFFFF does not fit a signed 32-bit
    // value. As a fraction, 0x8000 is one half: with 300 it gives 150.
    return static_cast<int32_t>((uint32_t(a & 0xFFFF) * uint32_t(b & 0xFFFF)) >> 16);
}

std::string NarrowWp6Chars(const uint8_t* chars, int length) {
    std::string text;
    for (int i = 0; i < length / 2; ++i)
        text.push_back(static_cast<char>(chars[2 * i]));
    return text;
}

std::vector<uint8_t> WidenToWpChars(const std::string& text) {
    std::vector<uint8_t> chars;
    chars.reserve(2 * text.size() + 2);
    for (char c : text) {
        chars.push_back(static_cast<uint8_t>(c));
        chars.push_back(0);
    }
    chars.push_back(0);
    chars.push_back(0);
    return chars;
}

void PutTextByte(int byte) {
    const char c = static_cast<char>(byte);
    PutText(&c, 1);
}

void ParamWpCharText(const std::vector<uint8_t>& chars) {
    // A single byte left at the end without its set byte is ignored.
    for (size_t i = 0; i + 1 < chars.size(); i += 2) {
        int c = chars[i];
        int set = chars[i + 1];
        if (c == 0 && set == 0) break;
        if (set == 0) {
            PutTextByte(c);
        } else if (Wp6CharToText(set, c) == -1) {
            OutByte('_');
        }
    }
    OutByte(kUs);
}

void ParamWpByteText(const std::string& text) {
    for (char ch : text) {
        int b = static_cast<unsigned char>(ch);
        LowChar pair{};
        if (b >= 32 && b <= 127) {
            OutByte(b);
        } else if (CodeCharOf(b, &pair)) {
            if (Wp6CharToText(pair.set, pair.number) == -1) OutByte('_');
        }
    }
    OutByte(kUs);
}

// The buffer needs room for five characters. 123456 is cut to 23456, 100007 gives "7", and 0 gives
// one digit. Digits are counted first so they can be filled in from the back.
int FormatDecimalDigits(char* buffer, uint32_t value) {
    constexpr uint32_t kFiveDigits = 100000;
    value %= kFiveDigits;
    int count = 1;
    for (uint32_t v = value; v >= 10; v /= 10)
        ++count;
    for (int i = count - 1; i >= 0; --i) {
        buffer[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return count;
}

void DecRecord(int code, std::initializer_list<int32_t> values) {
    CodeBegin(code);
    for (int32_t v : values)
        ParamDecWord(v);
    CodeEnd();
}

// A null reason records nothing. Because this does not return, callers can use the value they
// tested straight after the check.
void AbortWp6Document(int code, const char* reason) {
    if (reason != nullptr) NoteWarningReason(reason);
    AbortConverter(code);
    ExitConverter(code);
}

}  // namespace pvx::wp6
