// The lead bytes of the two-byte code pages (Japanese, Chinese, Korean).
#include "pvx/codepage.h"

namespace pvx {
namespace {

struct LeadRange {
    int code_page;
    int first;
    int last;
};

// A page may have several rows, and the bytes between them are not lead bytes.
constexpr LeadRange kLeadRanges[] = {
    {932, 0x81, 0x9F}, {932, 0xE0, 0xFC},  {936, 0x81, 0xFE},  {949, 0x81, 0xFE},
    {950, 0x81, 0xFE}, {1361, 0x84, 0xD3}, {1361, 0xD8, 0xDE}, {1361, 0xE0, 0xF9},
};

}  // namespace

bool IsDoubleByteCodePage(int code_page) {
    for (const LeadRange& range : kLeadRanges) {
        if (range.code_page == code_page) return true;
    }
    return false;
}

// Both ends count. For page 932, 0x9F is a lead byte but 0xA5 falls between the two ranges and is
// not. Pass the byte as 0 to 255; a negative value matches nothing.
bool IsLeadByte(int code_page, int byte) {
    for (const LeadRange& range : kLeadRanges) {
        if (range.code_page == code_page && byte >= range.first && byte <= range.last) return true;
    }
    return false;
}

}  // namespace pvx
