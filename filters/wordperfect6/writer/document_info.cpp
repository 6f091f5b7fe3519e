// The summary packet, the date function, the all-capitals switch and the source filter.
#include <string>

#include "pvx/catalogue.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "shared/wp6_file.h"
#include "writer/handlers.h"
#include "writer/output.h"
#include "writer/prefix.h"
#include "writer/writer_run.h"

namespace pvx::wp6::writer {

namespace {

constexpr int kSummaryFields = 14;
// Longer values are cut to this many bytes; the rest is still read, so that the separators keep
// their places.
constexpr size_t kSummaryFieldMax = 254;
constexpr size_t kDateDataMax = 100;

struct SummaryField {
    int tag;
    int flags;
};
// The position in this table is the position of the field in the record, so the rows must stay in
// the record's order.
constexpr SummaryField kSummaryFields14[kSummaryFields] = {
    {46, 1},  {5, 1},  {48, 1}, {26, 1}, {13, 2}, {2, 1},  {14, 4},
    {39, 12}, {17, 1}, {19, 1}, {9, 1},  {35, 1}, {24, 1}, {37, 4},
};

struct DateItem {
    int value;
    int format;
};
constexpr DateItem kDateItems[] = {
    {0x31, 0x04}, {0x32, 0x0C}, {0x33, 0x08}, {0x34, 0x10}, {0x35, 0x13}, {0x36, 0x00},
    {0x37, 0x1B}, {0x38, 0x17}, {0x39, 0x21}, {0x30, 0x26}, {1, 0x24},
};

int DateFormatOf(int value) {
    for (const DateItem& item : kDateItems)
        if (item.value == value) return item.format;
    // Format 0 is a real result, for 0x36, so a missing value has to be negative.
    return -1;
}

}  // namespace

void HandleDocumentSummary(int /*code*/) {
    std::string fields[kSummaryFields];
    int field = 0;
    for (;;) {
        const int b = InByte();
        if (b == -1) break;
        if (b == kRs) {
            UnreadByte(b);
            break;
        }
        if (b == kUs) {
            // Separators alone advance the field, so an empty field keeps its place; a fifteenth
            // field ends the reading.
            if (++field >= kSummaryFields) break;
            continue;
        }
        if (b == kEsc) {
            // Skips a nested record, whose own separators would otherwise be counted as this
            // record's.
            CodeSkip();
            continue;
        }
        if (fields[field].size() < kSummaryFieldMax) fields[field] += static_cast<char>(b);
    }
    CodeSkip();
    Bytes b;
    for (int i = 0; i < kSummaryFields; ++i) {
        const SummaryField& f = kSummaryFields14[i];
        // Fields with flag 4 set, which include the one with 12, are read to keep the count but
        // not written.
        if ((f.flags & 4) != 0 || fields[i].empty()) continue;
        // The length covers the whole entry: four words of header, one word a character and a
        // closing zero word. Three characters give 8 + 6 + 2 = 16 bytes.
        b.U16(10 + 2 * static_cast<int>(fields[i].size())).U16(f.tag).U16(f.flags).U16(0);
        for (unsigned char c : fields[i])
            b.U16(c);
        b.U16(0);
    }
    AddWp6Packet(8, packet::kSummary, 1, b);
}

void HandleDateTime(int /*code*/) {
    Bytes b;
    b.U16(0).U8('U').U8('S');
    for (;;) {
        const int value = ReadHex();
        if (value < 0) break;
        const int format = DateFormatOf(value);
        // Every item is followed by 0xFA, so that what comes next reads as its own code.
        if (format >= 0) {
            if (b.size() + 2 <= kDateDataMax) b.U8(format).U8(0xFA);
        } else if (b.size() + 2 <= kDateDataMax) {
            // Values without a format go out as plain words. The closing 0 takes this path too,
            // which is why the loop tests for it only after writing.
            b.U16(value);
        }
        if (value == 0) break;
    }
    // Fills the length word reserved at the start, which does not count itself: item 0x31 followed
    // by 0 makes 8 bytes, so 6 is stored.
    b.Set16(0, static_cast<int>(b.size()) - 2);
    WriteFunction(0xD4, 0x22, 0, b);
    Bytes group;
    group.U8(1).U8(0).U16(0).U8(0);
    WriteFunction(0xD4, 0x20, 3, group);
    Bytes end;
    end.U16(0);
    WriteFunction(0xD4, 0x21, 3, end);
    CodeSkip();
}

void HandleAllCaps(int code) {
    // Lasts beyond this record: PutTextByte writes letters as capitals until the off code arrives.
    W().state.all_caps = code == codes::AllCapsOn ? 1 : 0;
    CodeSkip();
}

void HandleSourceFilterId(int /*code*/) {
    W().source_filter = ReadDec();
    CodeSkip();
}

void HandleConsumed(int /*code*/) {
    CodeSkip();
}

}  // namespace pvx::wp6::writer
