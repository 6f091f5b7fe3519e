/*
 * Reads a Word 6 document back from its bytes and checks its structure for the tests. ReadDocument
 * opens the compound file through Compound, follows the sector chain of the WordDocument stream,
 * cuts out the text and lets ReadPages collect the character and paragraph runs; ParseSprms then
 * tries each run's property list. Whatever prevents reading goes into the document's error and
 * ends the work, while a broken rule goes into its problems, mostly with reading continued. The
 * remaining functions answer questions about a document filled in this way or about one property
 * list.
 */
#include "doc_reader.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <sstream>

namespace w6test {
namespace {

constexpr char kSignature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
// One size serves two purposes: the sectors of the compound file, for which Open demands the shift
// 9 (2 to the 9th is 512), and the formatting pages inside the WordDocument stream.
constexpr int kPage = 512;

// Little-endian, so the bytes DC A5 give 0xA5DC. A place outside the string reads as 0, which lets
// callers follow damaged offsets without a crash. The casts to uint8_t keep bytes above 7F from
// being sign-extended.
uint16_t Get16(const std::string& s, size_t at) {
    if (at + 2 > s.size()) return 0;
    return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1])
                                                                   << 8);
}

uint32_t Get32(const std::string& s, size_t at) {
    if (at + 4 > s.size()) return 0;
    // The high half is widened before the shift, so that a set top bit does not land in the sign
    // of an int.
    return Get16(s, at) | static_cast<uint32_t>(Get16(s, at + 2)) << 16;
}

// The compound file: its sectors, FAT and directory.
class Compound {
  public:
    // Only a reference is kept, so the file's bytes must outlive this object.
    explicit Compound(const std::string& file) : file_(file) {}

    // The error must be empty on entry: the result of the last step is judged by whether Chain has
    // put something into it.
    bool Open(std::string& error) {
        if (file_.size() < kPage || file_.compare(0, 8, kSignature, 8) != 0) {
            error = "no compound-file signature";
            return false;
        }
        if (Get16(file_, 0x1E) != 9) {
            error = "sector size is not 512";
            return false;
        }
        // The header takes the first 512 bytes and is not counted, so sector s begins at (s + 1) *
        // 512. A file of 5120 bytes has 9 sectors, numbered 0 to 8.
        sectors_ = (file_.size() - kPage) / kPage;
        // The FAT sectors: 109 in the header, the rest in the DIFAT sectors' chain.
        std::vector<uint32_t> fat_sectors;
        const uint32_t fat_count = Get32(file_, 0x2C);
        for (uint32_t i = 0; i < 109 && fat_sectors.size() < fat_count; ++i)
            fat_sectors.push_back(Get32(file_, 0x4C + 4 * i));
        uint32_t difat = Get32(file_, 0x44);
        // The count of steps ends a DIFAT chain that runs in a circle; without it, only the FAT
        // count read from the file would limit the loop.
        for (size_t steps = 0; fat_sectors.size() < fat_count && steps <= sectors_; ++steps) {
            if (difat >= sectors_) {
                error = "DIFAT chain leaves the file";
                return false;
            }
            const size_t base = (difat + 1) * kPage;
            // A DIFAT sector has 128 four-byte places: 127 name FAT sectors and the last, at byte
            // 508, names the next DIFAT sector.
            for (int i = 0; i < 127 && fat_sectors.size() < fat_count; ++i)
                fat_sectors.push_back(Get32(file_, base + 4 * i));
            difat = Get32(file_, base + 4 * 127);
        }
        for (uint32_t s : fat_sectors) {
            if (s >= sectors_) {
                error = "FAT sector outside the file";
                return false;
            }
            // The sectors are appended in their listed order, so the index into fat_ is the sector
            // number: the second FAT sector describes sectors 128 to 255.
            for (int i = 0; i < 128; ++i)
                fat_.push_back(Get32(file_, (s + 1) * kPage + 4 * i));
        }
        directory_ = Chain(Get32(file_, 0x30), error);
        return error.empty();
    }

    // The bytes of the chain from first; error when it breaks.
    std::string Chain(uint32_t first, std::string& error) const {
        std::string out;
        uint32_t s = first;
        for (size_t steps = 0; s != kEndOfChain; ++steps) {
            // No sound chain has more steps than the file has sectors, so the count catches loops.
            // Special FAT marks other than the end are huge numbers and fail the range test. The
            // bytes gathered so far are still returned, so callers must look at the error.
            if (steps > sectors_ || s >= sectors_ || s >= fat_.size()) {
                error = "a chain leaves the file or loops";
                return out;
            }
            // Whole sectors are taken, so the result can be longer than the stream; ReadDocument
            // cuts it to size.
            out.append(file_, (s + 1) * kPage, kPage);
            s = fat_[s];
        }
        return out;
    }

    struct Entry {
        std::string name;
        int type = 0;
        uint32_t start = 0;
        uint32_t size = 0;
    };
    std::vector<Entry> Entries() const {
        std::vector<Entry> entries;
        for (size_t at = 0; at + 128 <= directory_.size(); at += 128) {
            Entry e;
            // The length counts the closing zero, in bytes of UTF-16. WordDocument has 12 letters
            // and so 26 bytes, and the loop takes i from 0 to 22. Only the low byte of each unit
            // is kept, which is enough for ASCII names.
            const int bytes = Get16(directory_, at + 64);
            for (int i = 0; i + 2 < bytes && i < 64; i += 2)
                e.name += static_cast<char>(directory_[at + i]);
            e.type = static_cast<uint8_t>(directory_[at + 66]);
            e.start = Get32(directory_, at + 116);
            e.size = Get32(directory_, at + 120);
            // Unused entries are dropped, so an index in the result is not the entry's number in
            // the directory.
            if (e.type != 0) entries.push_back(e);
        }
        return entries;
    }

  private:
    const std::string& file_;
    size_t sectors_ = 0;
    // For each sector, the number of the one that follows it in its chain.
    std::vector<uint32_t> fat_;
    std::string directory_;
};

// Operand sizes of the Word 6 sprms the writer uses: a fixed count, or -1 for a length byte
// in front, or -2 for the row definition's length word (one more than the bytes behind it).
int OperandSize(int sprm) {
    // A sprm that the writer starts to use must be added here, or ParseSprms will stop at it and
    // ReadDocument will report the list.
    switch (sprm) {
        case 5:
        case 7:
        case 8:
        case 13:
        case 24:
        case 25:
        case 29:
        case 37:
        case 44:
        case 51:
        case 85:
        case 86:
        case 65:
        case 88:
        case 67:
        case 90:
        case 91:
        case 92:
        case 66:
        case 117:
        case 87:
        case 89:
        case 104:
        case 98:
        case 94:
        case 142:
        case 143:
        case 153:
        case 147:
        case 150:
        case 158:
        case 162:
        case 138:
            return 1;
        case 16:
        case 17:
        case 19:
        case 21:
        case 22:
        case 26:
        case 27:
        case 28:
        case 38:
        case 39:
        case 40:
        case 41:
        case 45:
        case 47:
        case 182:
        case 184:
        case 93:
        case 99:
        case 96:
        case 101:
        case 97:
        case 80:
        case 144:
        case 161:
        case 156:
        case 157:
        case 164:
        case 165:
        case 166:
        case 167:
        case 168:
        case 169:
            return 2;
        case 136:
        case 137:
            return 3;
        case 20:
            return 4;
        case 12:
        case 15:
        case 191:
        case 74:
        case 68:
        case 133:
            return -1;
        case 190:
            return -2;
        default:
            // No sprm listed here goes without an operand, so 0 is free to mean an unknown number.
            return 0;
    }
}

void Problem(Document& d, const std::string& what) {
    d.problems.push_back(what);
}

// The runs of one kind of page from its bin table; problems where the pages break the rules.
void ReadPages(Document& d, size_t fc_field, bool paragraphs) {
    const char* kind = paragraphs ? "paragraph" : "character";
    const uint32_t fc = d.U32(fc_field);
    const uint32_t lcb = d.U32(fc_field + 4);
    // A table for n pages has n + 1 positions of four bytes and n page numbers of two, 6n + 4
    // bytes in all. A length of 16 thus means two pages: 12 bytes of positions and 4 of page
    // numbers.
    if (lcb < 4 || (lcb - 4) % 6 != 0 || fc + lcb > d.stream.size()) {
        Problem(d, std::string(kind) + " bin table has a bad size or place");
        return;
    }
    const uint32_t n = (lcb - 4) / 6;
    std::vector<uint32_t> fcs;
    for (uint32_t i = 0; i <= n; ++i)
        fcs.push_back(d.U32(fc + 4 * i));
    const uint16_t cpn = d.U16(paragraphs ? 400 : 398);
    const uint16_t first = d.U16(paragraphs ? 396 : 394);
    if (cpn != n)
        Problem(d, std::string(kind) + " page count in the block differs from the bin table");
    // Carries the end of one page to the start of the next. It begins at the start of the text and
    // must arrive at its end, so gaps and overlaps between pages show.
    int32_t expected_start = static_cast<int32_t>(d.U32(24));
    for (uint32_t i = 0; i < n; ++i) {
        const uint16_t pn = d.U16(fc + 4 * (n + 1) + 2 * i);
        if (i == 0 && pn != first) Problem(d, std::string(kind) + " first page number differs");
        // A page number counts 512-byte units from the start of the stream, so page 3 covers bytes
        // 1536 to 2047.
        if (static_cast<size_t>(pn + 1) * kPage > d.stream.size()) {
            Problem(d, std::string(kind) + " page outside the stream");
            return;
        }
        Page page{pn, d.stream.substr(static_cast<size_t>(pn) * kPage, kPage)};
        const std::string& p = page.bytes;
        // The last byte of a page is its run count, which leaves 511 bytes for everything else.
        const int crun = static_cast<uint8_t>(p[511]);
        // Behind the positions, each run has one offset byte; for paragraphs, six more bytes
        // follow it.
        const int entry = paragraphs ? 7 : 1;
        std::ostringstream where;
        where << kind << " page " << pn << ": ";
        // The positions and entries must fit before byte 511. That allows at most 101 character
        // runs (4 * 102 + 101 = 509) or 46 paragraph runs (4 * 47 + 7 * 46 = 510).
        if (crun == 0 || 4 * (crun + 1) + entry * crun > 511) {
            Problem(d, where.str() + "bad run count");
            return;
        }
        const int32_t page_first = static_cast<int32_t>(Get32(p, 0));
        const int32_t page_last = static_cast<int32_t>(Get32(p, 4 * crun));
        if (page_first != static_cast<int32_t>(fcs[i]) ||
            page_last != static_cast<int32_t>(fcs[i + 1]))
            Problem(d, where.str() + "first or last position differs from the bin table");
        if (page_first != expected_start)
            Problem(d, where.str() + "does not go on from the page before");
        expected_start = page_last;
        const int data_floor = 4 * (crun + 1) + entry * crun;
        std::vector<std::pair<int, int>> spans;
        for (int r = 0; r < crun; ++r) {
            Run run;
            // Neighbouring runs share a position, the end of one being the start of the next, so
            // there can be no gap within a page.
            run.start = static_cast<int32_t>(Get32(p, 4 * r));
            run.end = static_cast<int32_t>(Get32(p, 4 * (r + 1)));
            if (run.end < run.start) Problem(d, where.str() + "positions go backwards");
            // The byte counts words, so one byte can reach the whole page: 250 stands for offset
            // 500.
            const int offset = 2 * static_cast<uint8_t>(p[4 * (crun + 1) + entry * r]);
            // Zero means that no properties are stored. Character runs may do that; for a
            // paragraph it is a problem. The run is recorded in both cases, with empty props.
            if (offset == 0) {
                if (paragraphs) Problem(d, where.str() + "a paragraph without properties");
            } else if (offset < data_floor) {
                Problem(d, where.str() + "properties overlap the run table");
            } else {
                const int count = static_cast<uint8_t>(p[offset]);
                // The count byte is in words for paragraphs and in bytes for characters: a 5 means
                // 10 bytes in the one and 5 in the other.
                const int size = paragraphs ? 2 * count : count;
                if (offset + 1 + size > 511) {
                    Problem(d, where.str() + "properties run past the page");
                } else {
                    run.props =
                        p.substr(static_cast<size_t>(offset) + 1, static_cast<size_t>(size));
                    spans.emplace_back(offset, offset + 1 + size);
                }
            }
            (paragraphs ? d.papx : d.chpx).push_back(run);
        }
        std::sort(spans.begin(), spans.end());
        for (size_t k = 1; k < spans.size(); ++k) {
            // Runs with equal properties may share one list, so spans with the same start are
            // accepted. After sorting, comparing neighbours is enough to find a partial overlap.
            if (spans[k].first < spans[k - 1].second && spans[k].first != spans[k - 1].first)
                Problem(d, where.str() + "two runs' properties overlap");
        }
        (paragraphs ? d.pap_pages : d.chp_pages).push_back(page);
    }
    if (expected_start != static_cast<int32_t>(d.U32(28)))
        Problem(d, std::string(kind) + " runs do not reach the end of the text");
}

}  // namespace

uint16_t Document::U16(size_t offset) const {
    return Get16(stream, offset);
}

int16_t Document::S16(size_t offset) const {
    return static_cast<int16_t>(U16(offset));
}

uint32_t Document::U32(size_t offset) const {
    return Get32(stream, offset);
}

std::string Document::Table(size_t fc_offset) const {
    const uint32_t fc = U32(fc_offset);
    const uint32_t lcb = U32(fc_offset + 4);
    // The length is compared with what is left behind fc, because the sum of the two could
    // overflow. A bad place gives the same empty string as an empty table.
    if (fc > stream.size() || lcb > stream.size() - fc) return "";
    return stream.substr(fc, lcb);
}

Document ReadDocument(const std::string& file) {
    Document d;
    Compound cfb(file);
    if (!cfb.Open(d.error)) return d;
    bool found = false;
    for (const auto& e : cfb.Entries()) {
        if (e.type == 2) d.stream_names.push_back(e.name);
        if (e.type == 2 && e.name == "WordDocument") {
            // Streams shorter than 4096 bytes are kept in the mini-stream, which has its own
            // allocation table; Chain follows only the regular FAT and would gather wrong sectors.
            if (e.size < 4096) {
                d.error = "WordDocument lies in the mini-stream";
                return d;
            }
            d.stream = cfb.Chain(e.start, d.error);
            if (!d.error.empty()) return d;
            if (d.stream.size() < e.size) {
                d.error = "WordDocument's chain is shorter than its size";
                return d;
            }
            // Removes the filling of the last sector: a stream of 5000 bytes comes from the chain
            // as 5120.
            d.stream.resize(e.size);
            found = true;
        }
    }
    if (!found) {
        d.error = "no stream WordDocument";
        return d;
    }
    // With 768 bytes present, the header fields read by fixed offset in this code lie inside the
    // stream and do not fall back to 0.
    if (d.stream.size() < 768 || d.U16(0) != 0xA5DC) {
        d.error = "no Word file information block";
        return d;
    }
    const uint32_t fc_min = d.U32(24);
    const uint32_t ccp = d.U32(52);
    if (fc_min > d.stream.size() || ccp > d.stream.size() - fc_min) {
        d.error = "the text lies outside the stream";
        return d;
    }
    // The text is stored with one byte for each character, so the character count is also the
    // length in bytes.
    d.text = d.stream.substr(fc_min, ccp);
    // A stream is at least 4096 bytes long, so that it does not go into the mini-stream;
    // cbMac counts what the document uses of it.
    if (d.U32(32) > d.stream.size()) Problem(d, "cbMac lies beyond the stream");
    ReadPages(d, 184, false);
    ReadPages(d, 192, true);
    for (const Run& r : d.papx) {
        std::string error;
        if (r.props.size() < 2) {
            Problem(d, "a paragraph list without its style index");
            continue;
        }
        // The first two bytes are the style index; the sprms start behind it.
        ParseSprms(r.props.substr(2), &error);
        if (!error.empty()) Problem(d, "paragraph list: " + error);
    }
    for (const Run& r : d.chpx) {
        std::string error;
        ParseSprms(r.props, &error);
        if (!error.empty()) Problem(d, "character list: " + error);
    }
    return d;
}

// On an error the sprms read up to that point are returned. The error may be null, and a caller
// that passes none cannot tell a broken list from a short one.
std::vector<Sprm> ParseSprms(const std::string& list, std::string* error) {
    std::vector<Sprm> sprms;
    size_t at = 0;
    while (at < list.size()) {
        const int number = static_cast<uint8_t>(list[at]);
        // A paragraph list of odd length is padded to whole words with one zero byte.
        if (number == 0 && at + 1 == list.size()) break;
        const int size = OperandSize(number);
        size_t length = 0;
        size_t start = at + 1;
        if (size > 0) {
            length = static_cast<size_t>(size);
        } else if (size == -1 && start < list.size()) {
            // The length byte does not count itself.
            length = static_cast<uint8_t>(list[start]);
            ++start;
        } else if (size == -2 && start + 2 <= list.size()) {
            length = Get16(list, start);
            // A zero is kept as it is, since subtracting one would wrap round to a huge length.
            length = length == 0 ? 0 : length - 1;
            start += 2;
        } else {
            // A length byte or word cut off by the end of the list ends up here too.
            if (error != nullptr) *error = "unknown sprm " + std::to_string(number);
            return sprms;
        }
        if (start + length > list.size()) {
            if (error != nullptr) *error = "sprm " + std::to_string(number) + " runs past the list";
            return sprms;
        }
        sprms.push_back({number, list.substr(start, length)});
        at = start + length;
    }
    return sprms;
}

// The first match wins if a sprm occurs twice. An absent sprm gives nullopt, which differs from
// one present with an empty operand.
std::optional<std::string> FindSprm(const std::string& list, int number) {
    for (const Sprm& s : ParseSprms(list)) {
        if (s.number == number) return s.operand;
    }
    return std::nullopt;
}

// One byte is read as unsigned and two as signed, so 30 FD is 0xFD30, or -720. Three bytes give 0,
// because Get32 needs four; from a longer operand the first four count.
int32_t OperandValue(const std::string& operand) {
    if (operand.size() == 1) return static_cast<uint8_t>(operand[0]);
    if (operand.size() == 2) return static_cast<int16_t>(Get16(operand, 0));
    return static_cast<int32_t>(Get32(operand, 0));
}

std::vector<int> SprmNumbers(const std::string& list) {
    std::vector<int> numbers;
    for (const Sprm& s : ParseSprms(list))
        numbers.push_back(s.number);
    return numbers;
}

std::vector<Paragraph> Paragraphs(const Document& doc) {
    std::vector<Paragraph> out;
    const int32_t text_start = static_cast<int32_t>(doc.U32(24));
    for (const Run& r : doc.papx) {
        // Runs hold positions in the stream, while the text string starts at 0. With the text at
        // 768, a run from 768 to 784 becomes characters 0 to 16: "First paragraph" and its
        // paragraph mark.
        const int32_t from = r.start - text_start;
        const int32_t to = r.end - text_start;
        // Runs that leave the text are passed over silently, so the result can have fewer elements
        // than papx.
        if (from < 0 || to > static_cast<int32_t>(doc.text.size()) || to < from) continue;
        out.push_back(
            {doc.text.substr(static_cast<size_t>(from), static_cast<size_t>(to - from)), r.props});
    }
    return out;
}

// The position is one in the stream, like those of the runs, and not an index into the text. The
// end does not belong to a run. The pointer leads into doc and is good only as long as its chpx is
// unchanged.
const Run* CharacterRunAt(const Document& doc, int32_t position) {
    for (const Run& r : doc.chpx) {
        if (r.start <= position && position < r.end) return &r;
    }
    return nullptr;
}

std::vector<std::pair<std::string, int>> Fonts(const Document& doc) {
    std::vector<std::pair<std::string, int>> fonts;
    const std::string table = doc.Table(208);
    if (table.size() < 2) return fonts;
    size_t at = 2;
    // The first word is the table's total length, itself included, which is why the records start
    // at 2.
    while (at < table.size() && at < Get16(table, 0)) {
        // The length byte does not count itself. The name starts at byte 6 of the record, so
        // anything under 7 bytes has no room for one and ends the walk.
        const size_t size = static_cast<uint8_t>(table[at]) + 1u;
        if (at + size > table.size() || size < 7) break;
        const std::string ffn = table.substr(at, size);
        // The name is read up to its first zero byte. The number is bits 4 to 6 of byte 1, so 0x26
        // gives 2.
        fonts.emplace_back(std::string(ffn.c_str() + 6), (static_cast<uint8_t>(ffn[1]) >> 4) & 7);
        at += size;
    }
    return fonts;
}

std::vector<std::string> AssociatedStrings(const Document& doc) {
    std::vector<std::string> strings;
    const std::string table = doc.Table(344);
    if (table.size() < 2) return strings;
    // The stated total is limited to the bytes present, so a wrong length cannot lead the walk
    // outside the table.
    const size_t total = std::min<size_t>(Get16(table, 0), table.size());
    size_t at = 2;
    while (at < total) {
        const size_t n = static_cast<uint8_t>(table[at]);
        if (at + 1 + n > total) break;
        // Empty strings are kept, so that an element's index remains its place in the table.
        strings.push_back(table.substr(at + 1, n));
        at += 1 + n;
    }
    return strings;
}

}  // namespace w6test
