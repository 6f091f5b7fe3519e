// Reading parameters back and looking ahead for records in the input byte stream.
//
// A reader gives back with UnreadByte every byte it looked at and did not take, last first,
// so that the input reads on exactly as before. The end of the input is not a byte and is
// never given back.
#include <climits>
#include <cstdint>

#include "pvx/catalogue.h"
#include "pvx/records.h"
#include "pvx/stream.h"

namespace pvx {

namespace {

constexpr int kLookAhead = 30;  // how far CodeIsAhead looks for a record
constexpr int kHeadSize = 5;    // ESC, GS and the three letters

int g_source_filter = 0;

int HexDigitValue(int byte) {
    if (byte >= '0' && byte <= '9') return byte - '0';
    if (byte >= 'A' && byte <= 'F') return byte - 'A' + 10;
    if (byte >= 'a' && byte <= 'f') return byte - 'a' + 10;
    return -1;
}

// A number accumulated digit by digit that never passes its limit: once a digit would take
// it past, that digit and every later one are read and ignored.
class Accumulator {
  public:
    Accumulator(uint32_t base, uint32_t limit) : base_(base), limit_(limit) {}
    void Add(uint32_t digit) {
        if (full_) return;
        if (value_ > (limit_ - digit) / base_) {
            full_ = true;
            return;
        }
        value_ = value_ * base_ + digit;
    }
    uint32_t value() const { return value_; }

  private:
    uint32_t base_;
    uint32_t limit_;
    uint32_t value_ = 0;
    bool full_ = false;
};

void GiveBack(const int* bytes, int count) {
    for (int i = count - 1; i >= 0; --i) {
        UnreadByte(bytes[i]);
    }
}

// Reads ESC, GS and three letters into head. When they are not all there the bytes read are
// given back and the result is false.
bool ReadCodeHead(int head[kHeadSize]) {
    for (int i = 0; i < kHeadSize; ++i) {
        int byte = InByte();
        bool fits = byte != -1 && (i != 0 || byte == kEsc) && (i != 1 || byte == kGs);
        if (!fits) {
            UnreadByte(byte);
            GiveBack(head, i);
            return false;
        }
        head[i] = byte;
    }
    return true;
}

int HeadCode(const int head[kHeadSize]) {
    return CodePack(head[2], head[3], head[4]);
}

// The decimal readers differ only in what a value of 0 means at RS or the end of the input.
enum class ZeroAtEnd { KeepWhenDigitSeen, Missing };

int64_t ReadDecimal(uint32_t limit, ZeroAtEnd zero) {
    Accumulator number(10, limit);
    bool digit_seen = false;
    for (;;) {
        int byte = InByte();
        if (byte == kUs) return number.value();
        if (byte == kRs) UnreadByte(kRs);
        if (byte == kRs || byte == -1) {
            bool keep = number.value() > 0 ||
                        (byte == kRs && digit_seen && zero == ZeroAtEnd::KeepWhenDigitSeen);
            return keep ? static_cast<int64_t>(number.value()) : -1;
        }
        if (byte >= '0' && byte <= '9') {
            number.Add(static_cast<uint32_t>(byte - '0'));
            digit_seen = true;
        }
    }
}

}  // namespace

int ParamHexRead() {
    Accumulator number(16, INT_MAX);
    for (;;) {
        int byte = InByte();
        if (byte == kUs) return static_cast<int>(number.value());
        if (byte == kRs) UnreadByte(kRs);
        if (byte == kRs || byte == -1) {
            return number.value() > 0 ? static_cast<int>(number.value()) : -1;
        }
        int digit = HexDigitValue(byte);
        if (digit >= 0) number.Add(static_cast<uint32_t>(digit));
    }
}

int ParamHexRead2() {
    int value = -1;
    for (int counted = 0; counted < 2; ++counted) {
        int byte = InByte();
        if (byte == -1) return -1;
        if (byte == kUs) return value;
        if (byte == kRs) {
            UnreadByte(kRs);
            return value;
        }
        if (value == -1) value = 0;
        int digit = HexDigitValue(byte);
        if (digit >= 0) value = value * 16 + digit;
    }
    return value;
}

int ParamDecRead() {
    return static_cast<int>(ReadDecimal(INT_MAX, ZeroAtEnd::KeepWhenDigitSeen));
}

int ParamDecReadOpt() {
    return static_cast<int>(ReadDecimal(INT_MAX, ZeroAtEnd::Missing));
}

int64_t ParamDecLongRead() {
    return ReadDecimal(UINT32_MAX, ZeroAtEnd::KeepWhenDigitSeen);
}

int ReadCharParamText() {
    int last = 0;
    for (;;) {
        int byte = InByte();
        if (byte == -1) return -1;
        if (byte == kUs) return last;
        if (byte == kRs) {
            UnreadByte(kRs);
            return -1;
        }
        if (byte == kEsc) {
            // A nested record may hold records itself; skipping only to the next RS would leave
            // the rest of it to be read as text and its RS as the end of the parameter.
            CodeSkip();
            last = '.';
        } else {
            last = byte;
        }
    }
}

int ReadParamText(char* buffer, int size) {
    int kept = 0;
    bool present = false;
    auto keep = [&](int byte) {
        present = true;
        if (buffer != nullptr && kept < size - 1) buffer[kept++] = static_cast<char>(byte);
    };
    for (;;) {
        int byte = InByte();
        if (byte == -1) break;
        if (byte == kUs) {
            present = true;
            break;
        }
        if (byte == kRs) {
            UnreadByte(kRs);
            break;
        }
        if (byte != kEsc) {
            keep(byte);
            continue;
        }
        present = true;
        UnreadByte(kEsc);
        int code = CodeRead();
        if (code == -1) {
            // An ESC that begins no readable record still opens one for the nesting count.
            InByte();
            CodeSkip();
        } else if (code == codes::ControlCharacter || code == codes::ExtendedCharacter) {
            int value = ParamHexRead();
            CodeSkip();
            if (value >= 1 && value <= 255) keep(value);
        } else {
            CodeSkip();
        }
    }
    if (buffer != nullptr && size > 0) buffer[kept] = '\0';
    return present ? kept : -1;
}

int CodeSkip() {
    int64_t level = 1;
    for (;;) {
        int byte = InByte();
        if (byte == -1) return 0;
        if (byte == kEsc) ++level;
        if (byte == kRs && --level == 0) return 0;
    }
}

int SkipToCodeEnd() {
    for (;;) {
        int byte = InByte();
        if (byte == -1 || byte == kRs) return 0;
    }
}

int CodeIs(int code) {
    int head[kHeadSize];
    int count = 0;
    while (count < kHeadSize) {
        int byte = InByte();
        if (byte == -1) break;
        head[count++] = byte;
    }
    GiveBack(head, count);
    bool is = count == kHeadSize && head[0] == kEsc && head[1] == kGs && HeadCode(head) == code;
    return is ? 0 : -1;
}

int CodeIsAhead(int code) {
    int bytes[kLookAhead];
    int count = 0;
    int esc_at = -1;
    int counted = 0;
    while (count < kLookAhead && counted < kHeadSize) {
        int byte = InByte();
        if (byte == -1) break;
        bytes[count++] = byte;
        if (esc_at < 0 && byte == kEsc) esc_at = count - 1;
        if (esc_at >= 0) ++counted;
    }
    GiveBack(bytes, count);
    bool is = counted == kHeadSize && bytes[esc_at + 1] == kGs && HeadCode(bytes + esc_at) == code;
    return is ? 0 : -1;
}

int CodeTakeIf(int code) {
    int head[kHeadSize];
    if (!ReadCodeHead(head)) return -1;
    if (HeadCode(head) == code) {
        CodeSkip();
        return 0;
    }
    GiveBack(head, kHeadSize);
    return -1;
}

int CodeRead() {
    int head[kHeadSize];
    return ReadCodeHead(head) ? HeadCode(head) : -1;
}

int ReadSourceFilterCode() {
    g_source_filter = 0;
    int head[kHeadSize];
    if (!ReadCodeHead(head)) return 0;
    if (HeadCode(head) != codes::SourceFilterId) {
        GiveBack(head, kHeadSize);
        return 0;
    }
    int number = ParamDecRead();
    if (number > 0) g_source_filter = number;
    CodeSkip();
    return 0;
}

int SourceFilterNumber() {
    return g_source_filter;
}

}  // namespace pvx
