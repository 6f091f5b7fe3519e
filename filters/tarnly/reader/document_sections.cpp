// The sections that describe the document as a whole.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "output/output_queue_stack.h"
#include "pvx/catalogue.h"
#include "pvx/records.h"
#include "reader/input.h"
#include "reader/lines.h"
#include "reader/sections.h"
#include "reader/text_out.h"
#include "shared/tarnly_tables.h"

namespace pvx::tarnly {

namespace {

constexpr size_t kSummaryLine = 121;
// The writer gives 20 lines and a closing one; n lines give n - 1 fields.
constexpr int kSummaryLines = 21;
constexpr size_t kTocName = 31;

// Fields 15 to 20 are numbers: pages, characters, words, minutes, revision and version; the
// others text. The largest value each number field holds.
int64_t NumberFieldLimit(int field) {
    if (field == 16 || field == 17 || field == 18) return 0xFFFFFFFF;
    if (field == 15 || field == 19 || field == 20) return 0xFFFF;
    return 0;
}

// A number field from its line: the first number in it, within the field's range; an empty
// field when the line holds no digits.
void WriteNumberField(const std::string& line, int64_t limit) {
    size_t digit = line.find_first_of("0123456789");
    if (digit != std::string::npos) {
        int64_t value = ParseNumber(line.substr(digit));
        ParamDecLong(static_cast<uint32_t>(std::clamp<int64_t>(value, 0, limit)));
    } else {
        OutByte(kUs);
    }
}

}  // namespace

void ReadSummary(TarnlyReader& r) {
    std::vector<std::string> lines;
    std::string line;
    bool header_met = false;
    while (static_cast<int>(lines.size()) < kSummaryLines) {
        if (!ReadLine(r, line, kSummaryLine)) break;
        if (r.line_is_header) {
            header_met = true;
            break;
        }
        lines.push_back(line);
    }
    // The header that ended the list is the section loop's to read.
    if (header_met) UngetText(r, line + "\n");
    int count = static_cast<int>(lines.size()) - 1;

    // The record goes straight to the intermediate file, ahead of the queued output.
    bool popped = PopOutputQueue() != 0;
    CodeBegin(codes::DocumentSummary);
    for (int field = 1; field <= count; ++field) {
        const std::string* text = nullptr;
        for (int i = 1; i <= count && i <= kSummaryFieldLines; ++i) {
            if (SummaryFieldOfLine(i) == field) {
                text = &lines[static_cast<size_t>(i - 1)];
                break;
            }
        }
        if (text == nullptr)
            OutByte(kUs);
        else if (int64_t limit = NumberFieldLimit(field); limit != 0)
            WriteNumberField(*text, limit);
        else
            OutEscapedText(*text, true);
    }
    CodeEnd();
    if (popped) PushOutputQueue(r.main_queue);
}

void ReadLineNumbering(TarnlyReader& r) {
    int32_t n = ReadNumber(r);
    if (n == 2) return;
    int flags = 0x81;
    if ((n & 0x80) != 0) flags |= 0x40;
    if ((n & 0x10) != 0) flags |= 0x20;
    CodeBegin(codes::LineNumbering);
    ParamHexByteUs(0);
    ParamHexByteUs(0);
    ParamHexByteUs(flags);
    ParamHexByteUs(6);
    CodeEnd();
}

void ReadTocStyles(TarnlyReader& r) {
    for (std::string& name : r.toc_names) {
        if (!ReadLine(r, name, kTocName)) return;
    }
    r.toc_read = true;
}

void ReadFootnoteOption(TarnlyReader& r) {
    r.note_kind = ReadNumber(r);
}

void ReadStartLayout(TarnlyReader& r) {
    int32_t n = ReadNumber(r);
    if (n >= 0 && n < r.layouts_read) r.layout_in_force = n;
}

}  // namespace pvx::tarnly
