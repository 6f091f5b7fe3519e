// The document information: the DocumentSummary record as an "\info" group.
#include <cstdint>
#include <vector>

#include "pvx/records.h"
#include "pvx/stream.h"
#include "shared/rtf_keywords.h"
#include "writer/characters.h"
#include "writer/handlers.h"
#include "writer/record_text.h"
#include "writer/rtf_output.h"

namespace pvx {

namespace {

constexpr size_t kInfoLimit = 511;
constexpr int64_t kMaxLong = 4294967295;

enum class Field { Empty, Written, Ended };

// A text field as a destination "{\keyword text}"; nothing for an empty field.
Field WriteInfoText(int keyword) {
    int byte = InByte();
    while (byte == ' ')
        byte = InByte();
    if (byte == -1) return Field::Ended;
    if (byte == kUs) return Field::Empty;
    UnreadByte(byte);
    if (byte == kRs) return Field::Ended;
    std::vector<TextChar> text = ReadRecordChars(kInfoLimit);
    while (!text.empty() && text.back().byte == ' ' && text.back().unicode == 0)
        text.pop_back();
    if (text.empty()) return Field::Empty;
    OutRtfByte('{');
    WriteWord(keyword);
    WriteTextChars(text);
    OutRtfByte('}');
    return Field::Written;
}

// The fields up to the counts; false when the record ends among them.
bool WriteTextFields() {
    for (int keyword : {kw::kSubject, kw::kAuthor, kw::kOperator, kw::kKeywords, kw::kDoccomm}) {
        if (WriteInfoText(keyword) == Field::Ended) return false;
    }
    // The RTF reader puts the document's title into field 6 and the source file's name
    // into field 9; other readers leave field 6 empty and put the title into field 9.
    const Field title = WriteInfoText(kw::kTitle);
    if (title == Field::Ended) return false;
    for (int i = 7; i <= 8; ++i) {
        if (SkipRecordParam() != 0) return false;
    }
    if (title == Field::Written) {
        if (SkipRecordParam() != 0) return false;
    } else if (WriteInfoText(kw::kTitle) == Field::Ended) {
        return false;
    }
    for (int i = 10; i <= 14; ++i) {
        if (SkipRecordParam() != 0) return false;
    }
    return true;
}

// A 32-bit count; 0 directly before RS, like a missing count, reads as -1.
int64_t ReadCountOpt() {
    int64_t value = 0;
    for (;;) {
        int byte = InByte();
        if (byte == -1) return value > 0 ? value : -1;
        if (byte == kUs) return value;
        if (byte == kRs) {
            UnreadByte(byte);
            return value > 0 ? value : -1;
        }
        if (byte >= '0' && byte <= '9') {
            value = value * 10 + (byte - '0');
            if (value > kMaxLong) value = kMaxLong;
        }
    }
}

void WriteCount(int keyword, int64_t value) {
    if (value == -1) return;
    OutRtfByte('{');
    WriteKeywordLong(keyword, value);
    OutRtfByte('}');
}

}  // namespace

int WriteDocumentInfo(int, int) {
    OutRtfByte('{');
    WriteWord(kw::kInfo);
    if (WriteTextFields()) {
        int pages = ParamDecRead();
        if (pages != -1) {
            OutRtfByte('{');
            WriteKeyword(kw::kNofpages, pages);
            OutRtfByte('}');
        }
        for (int keyword : {kw::kNofchars, kw::kNofwords, kw::kEdmins}) {
            const int64_t count = ReadCountOpt();
            if (count == -1) break;
            WriteCount(keyword, count);
        }
    }
    CodeSkip();
    OutRtfByte('}');
    return 0;
}

}  // namespace pvx
