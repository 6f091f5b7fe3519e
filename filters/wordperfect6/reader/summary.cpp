// The document summary packet as a DocumentSummary record.
#include <map>
#include <string>
#include <vector>

#include "pvx/catalogue.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "reader/function_record.h"
#include "reader/packet_stream.h"
#include "reader/prelude.h"

namespace pvx::wp6 {
namespace {

// Bounds the work on a damaged packet; records after the hundredth are not read.
constexpr int kRecordsMax = 100;
constexpr int kTextCharactersMax = 512;
constexpr int kDateBytes = 10;

// Tags for which ReadText is called. A tag in kFieldTags must be listed here or in IsDateTag,
// otherwise its content is skipped and its field stays empty.
bool IsTextTag(int tag) {
    switch (tag) {
        case 2:
        case 5:
        case 9:
        case 13:
        case 17:
        case 18:
        case 19:
        case 24:
        case 26:
        case 35:
        case 46:
        case 48:
            return true;
        default:
            return false;
    }
}

bool IsDateTag(int tag) {
    return tag == 14 || tag == 37;
}

// The tags of the record's 21 fields, in order; 0 leaves a field empty.
constexpr int kFieldTags[21] = {46, 5,  48, 26, 13, 2, 14, 0, 17, 19, 9,
                                35, 24, 37, 0,  0,  0, 0,  0, 0,  18};

// Two-byte characters up to a zero pair, at most 512 and no further than `left` bytes.
std::vector<uint8_t> ReadText(int64_t& left) {
    std::vector<uint8_t> chars;
    // The limit counts bytes, two per character. When it stops the loop, `left` still holds the
    // unread remainder, which the caller skips to reach the next record.
    while (left >= 2 && chars.size() < 2 * size_t{kTextCharactersMax}) {
        int c = InByte();
        int set = c == -1 ? -1 : InByte();
        if (set == -1) {
            // The input has ended, so nothing is left for the caller to skip.
            left = 0;
            break;
        }
        // The zero pair counts too: with 10 bytes left, two characters and a zero pair leave 4.
        left -= 2;
        if (c == 0 && set == 0) break;
        chars.push_back(static_cast<uint8_t>(c));
        chars.push_back(static_cast<uint8_t>(set));
    }
    chars.push_back(0);
    chars.push_back(0);
    return chars;
}

// month/day/year, two blanks, hour:minute:second; empty for a year of 0.
std::string ReadDate() {
    uint8_t b[kDateBytes];
    // All ten bytes are consumed, though only the first seven are used. Year 1996 followed by 12,
    // 25, 10, 30, 45 gives "12/25/1996  10:30:45".
    if (ReadWp6Bytes(b, kDateBytes) == -1) return {};
    const uint32_t year = GetWp6Int16(b);
    if (year == 0) return {};
    char digits[8];
    std::string text;
    auto number = [&](uint32_t v) { text.append(digits, FormatDecimalDigits(digits, v)); };
    number(b[2]);
    text += '/';
    number(b[3]);
    text += '/';
    number(year);
    text += "  ";
    number(b[4]);
    text += ':';
    number(b[5]);
    text += ':';
    number(b[6]);
    return text;
}

}  // namespace

void WriteDocumentSummary(Wp6Reader& r) {
    std::map<int, std::vector<uint8_t>> texts;
    std::map<int, std::string> dates;
    {
        // The scope ends before the output below, so the summary packet is closed by the time the
        // record is written. If it cannot be opened, no record is written.
        PacketScope scope(r, r.summary_offset, r.summary_size);
        if (!scope.open()) return;
        for (int record = 0; record < kRecordsMax; ++record) {
            const int32_t raw = ReadWp6Int16();
            if (raw == -1) break;
            const auto length = static_cast<int16_t>(raw);
            // A length of zero or below ends the list; what was gathered so far is still written.
            if (length < 1) break;
            const int32_t tag = ReadWp6Int16();
            if (tag == -1 || ReadWp6Int16() == -1) break;
            int64_t units = 0;
            bool ended = false;
            // Passes over a zero-terminated run of words, counting the zero as well, because the
            // length of the record includes it.
            for (;;) {
                const int32_t unit = ReadWp6Int16();
                if (unit == -1) {
                    ended = true;
                    break;
                }
                ++units;
                if (unit == 0) break;
            }
            if (ended) break;
            // The 6 bytes are the length, the tag and the word behind it. A length of 30 with 4
            // units leaves 30 - 6 - 8 = 16 bytes of content.
            int64_t left = int64_t{length} - 6 - 2 * units;
            if (IsTextTag(tag)) {
                // A repeated tag replaces the earlier text.
                texts[tag] = ReadText(left);
                SkipWp6Bytes(left);
            } else if (IsDateTag(tag)) {
                dates[tag] = ReadDate();
            } else {
                SkipWp6Bytes(left);
            }
        }
    }
    CodeBegin(codes::DocumentSummary);
    // A field is known by its position alone, so each of the 21 must be written, empty or not.
    for (int tag : kFieldTags) {
        if (IsDateTag(tag)) {
            auto it = dates.find(tag);
            ParamWpByteText(it != dates.end() ? it->second : std::string());
        } else if (auto it = texts.find(tag); tag != 0 && it != texts.end()) {
            ParamWpCharText(it->second);
        } else {
            OutByte(kUs);
        }
    }
    CodeEnd();
}

}  // namespace pvx::wp6
