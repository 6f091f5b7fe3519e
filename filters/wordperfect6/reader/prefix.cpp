#include "reader/prefix.h"

#include <algorithm>
#include <string>
#include <vector>

#include "pvx/files.h"
#include "pvx/run.h"
#include "pvx/warnings.h"
#include "reader/fonts.h"
#include "reader/function_record.h"
#include "shared/wp6_file.h"

namespace pvx::wp6 {
namespace {

constexpr int32_t kReadChunk = 65535;
constexpr uint32_t kLoadLimit = 65536;  // larger packets are passed over
constexpr int32_t kPassOverPiece = 10240;
constexpr size_t kFontNameMax = 128;
constexpr int kPoolNameLength = 22;
constexpr int kPoolName = 24;
constexpr int kEntryRowSize = 123;
constexpr int kEntryAlternateKey = 29;
constexpr int kDescriptorFamily = 10;
constexpr int kDescriptorFlags = 17;

constexpr char kIndexUnreadable[] = "the document's index area cannot be read: it is cut off";
constexpr char kFontNameTooLong[] = "a font name longer than 128 characters was cut";
constexpr char kTooManyFonts[] =
    "the document lists more fonts than a document uses; the rest were left out";

// A document uses a few dozen fonts. An index can name the same font packets over and over,
// and every row is looked up in the list: the list and the rows read are bounded, so that no
// prefix takes long to read.
constexpr size_t kFontsMax = 4096;
constexpr int kFontRowsMax = 16384;

// Counts a row of a font packet against the run's bound: false once it is spent.
bool TakeFontRow(Wp6Reader& r) {
    if (r.font_rows_read >= kFontRowsMax) {
        Warn(kExitWarningDamaged, kTooManyFonts);
        return false;
    }
    ++r.font_rows_read;
    return true;
}

// Whether another font may join the list.
bool RoomForFont(const Wp6Reader& r) {
    if (r.fonts.size() < kFontsMax) return true;
    Warn(kExitWarningDamaged, kTooManyFonts);
    return false;
}

// Reads count bytes at the input's position, a piece at a time, following up short reads:
// the bytes read (fewer only at the end of the file), or -1 on a read error.
int64_t ReadFully(FileHandle h, uint8_t* buffer, int64_t count) {
    int64_t done = 0;
    while (done < count) {
        const auto piece = static_cast<int32_t>(std::min<int64_t>(count - done, kReadChunk));
        int32_t n = FileRead(h, buffer + done, piece);
        if (n < 0) return -1;
        if (n == 0) break;
        done += n;
    }
    return done;
}

// Whole font packets read per run: a document has a handful; an index naming them over and
// over would read the file again each time.
constexpr int kWholePacketsMax = 256;
// What the descriptors and the initial font need of their packets: the head, and a name of
// 128 characters and its end.
constexpr uint32_t kDescriptorBytes = kPoolName + 2 * (kFontNameMax + 1);
constexpr uint32_t kInitialFontBytes = 6;
constexpr uint32_t kWholePacket = 0;

bool TakeWholePacket(Wp6Reader& r) {
    if (r.whole_packets_read >= kWholePacketsMax) {
        Warn(kExitWarningDamaged, kTooManyFonts);
        return false;
    }
    ++r.whole_packets_read;
    return true;
}

// A packet's bytes, when it is small enough to take in: all of them, or its first `need`
// bytes; cut short where the file ends.
bool LoadPacket(Wp6Reader& r, const Wp6IndexEntry& e, std::vector<uint8_t>& out, uint32_t need) {
    if (e.size >= kLoadLimit || need == kWholePacket) {
        if (!TakeWholePacket(r)) return false;
    }
    if (FileSeek(r.input, e.offset, 0) < 0) AbortWp6Document(kExitReadError, kWhyPacketUnreadable);
    if (e.size < kLoadLimit) {
        const uint32_t size = need == kWholePacket ? e.size : std::min(e.size, need);
        out.assign(size, 0);
        int64_t n = ReadFully(r.input, out.data(), size);
        if (n < 0) AbortWp6Document(kExitReadError, kWhyPacketUnreadable);
        out.resize(static_cast<size_t>(n));
        return true;
    }
    // Too large to take in: read through it all the same, so that a read error shows.
    std::vector<uint8_t> piece(kPassOverPiece);
    for (uint32_t left = e.size; left > 0;) {
        const auto want = static_cast<int32_t>(std::min<uint32_t>(left, kPassOverPiece));
        int32_t n = FileRead(r.input, piece.data(), want);
        if (n < 0) AbortWp6Document(kExitReadError, kWhyPacketUnreadable);
        if (n == 0) break;
        left -= static_cast<uint32_t>(n);
    }
    return false;
}

uint16_t U16At(const std::vector<uint8_t>& p, size_t at, uint16_t absent) {
    return at + 2 <= p.size() ? GetWp6Int16(&p[at]) : absent;
}

// length bytes of two-byte characters from at, within the packet: the first byte of each,
// up to the first NUL.
std::string NameAt(const std::vector<uint8_t>& p, size_t at, uint32_t length) {
    std::string name;
    for (uint32_t i = 0; i < length / 2; ++i) {
        const size_t pos = at + 2 * size_t{i};
        if (pos >= p.size()) break;
        if (p[pos] == 0) break;
        name.push_back(static_cast<char>(p[pos]));
    }
    return name;
}

void ReadFontPool(Wp6Reader& r, const std::vector<uint8_t>& p) {
    int counter = 0;
    for (size_t row = 0; row + kPoolName <= p.size() && TakeFontRow(r);) {
        const uint32_t length = GetWp6Int16(&p[row + kPoolNameLength]);
        const size_t next = row + 25 + 2 * size_t{length / 2};
        if (length / 2 != 0) {
            std::string name = NameAt(p, row + kPoolName, length);
            if (name.size() > kFontNameMax) {
                name.resize(kFontNameMax);
                Warn(kExitWarningDamaged, kFontNameTooLong);
            }
            name = CleanFontName(name);
            int existing = FindWp6FontByName(r, name);
            if (existing != -1) {
                r.fonts[static_cast<size_t>(existing)].number = counter;
                FontsChanged(r, kFindByNumber);
            } else if (RoomForFont(r)) {
                Wp6FontEntry f;
                f.number = counter;
                f.flag08 = 0;
                f.flag10 = 0;
                f.name = name;
                AddWp6Font(r, f, kCopyNumber | kCopyFlag08 | kCopyFlag10 | kCopyName);
            }
            ++counter;
        }
        row = next;
    }
}

void ReadFontEntries(Wp6Reader& r, const std::vector<uint8_t>& p) {
    for (size_t row = 0; (row + 1) * kEntryRowSize <= p.size() && TakeFontRow(r); ++row) {
        const uint16_t key = GetWp6Int16(&p[row * kEntryRowSize + kEntryAlternateKey]);
        int font = FindWp6Font(r, static_cast<int32_t>(row), kFindByNumber);
        if (font != -1) {
            r.fonts[static_cast<size_t>(font)].alternate_key = key;
            FontsChanged(r, kFindByAlternateKey);
        }
    }
}

void ReadInitialFont(Wp6Reader& r, const std::vector<uint8_t>& p) {
    if (p.size() >= 4) r.state.initial_font_packet = GetWp6Int16(&p[2]);
    if (p.size() >= 6) r.state.initial_font_size = FontUnitsToTwips(GetWp6Int16(&p[4]));
}

const char* FamilyName(uint16_t family) {
    switch (family) {
        case 2:
            return "Times Roman";
        case 3:
            return "Helvetica";
        case 4:
            return "Gothic";
        case 5:
            return "Prestige";
        case 6:
            return "Symbol";
        default:
            return "Courier";
    }
}

void ReadFontDescriptor(Wp6Reader& r, const std::vector<uint8_t>& p, int index) {
    if (!RoomForFont(r)) return;
    const uint32_t length = U16At(p, kPoolNameLength, 0);
    Wp6FontEntry f;
    f.packet_id = index;
    if (length / 2 != 0) {
        std::string name = NameAt(p, kPoolName, length);
        if (name.size() > kFontNameMax) name.resize(kFontNameMax);
        f.name = CleanFontName(name);
    } else {
        f.name = FamilyName(U16At(p, kDescriptorFamily, 0));
    }
    if (static_cast<size_t>(kDescriptorFlags) < p.size()) {
        const uint8_t flags = p[kDescriptorFlags];
        if ((flags & 0x0C) != 0 && (flags & 0x30) != 0) {
            f.flag08 = (flags & 0x08) != 0 ? 1 : 0;
            f.flag10 = (flags & 0x10) != 0 ? 1 : 0;
        }
    }
    AddWp6Font(r, f, kCopyPacketId | kCopyFlag08 | kCopyFlag10 | kCopyName);
}

}  // namespace

void ReadWp6HeaderOf(Wp6Reader& r) {
    uint8_t bytes[kHeaderSize] = {};
    int64_t n = ReadFully(r.input, bytes, kHeaderSize);
    Wp6Header header;
    int check = n == kHeaderSize ? ReadWp6Header(bytes, kHeaderSize, &header) : 9;
    if (check != 0) {
        FileClose(r.input);
        r.input = kNoFile;
        AbortWp6Document(check, nullptr);
    }
    r.index_offset = IndexAreaOffset(header);
    r.document_offset = header.document_offset;
}

void ReadWp6Prefix(Wp6Reader& r) {
    if (FileSeek(r.input, r.index_offset, 0) != int64_t{r.index_offset})
        AbortWp6Document(kExitReadError, kIndexUnreadable);
    uint8_t head[kIndexSlotSize];
    if (ReadFully(r.input, head, kIndexSlotSize) != kIndexSlotSize)
        AbortWp6Document(kExitReadError, kIndexUnreadable);
    Wp6IndexHeader index = ReadIndexHeader(head);
    if (index.mark != kIndexHeaderMark) AbortWp6Document(kExitWrongFormat, nullptr);
    // One slot more than the entries: the reader takes the count's slots behind the header.
    const int64_t bytes = int64_t{index.slot_count} * kIndexSlotSize;
    std::vector<uint8_t> slots(static_cast<size_t>(bytes));
    if (ReadFully(r.input, slots.data(), bytes) != bytes)
        AbortWp6Document(kExitReadError, kIndexUnreadable);

    std::vector<uint8_t> p;
    for (int i = 1; i < index.slot_count; ++i) {
        const Wp6IndexEntry e = ReadIndexEntry(&slots[static_cast<size_t>(i - 1) * kIndexSlotSize]);
        switch (e.type) {
            case packet::kSummary:
                r.has_summary = true;
                r.summary_offset = e.offset;
                r.summary_size = e.size;
                break;
            case packet::kFontPool:
                if (LoadPacket(r, e, p, kWholePacket)) ReadFontPool(r, p);
                break;
            case packet::kFontEntries:
                if (LoadPacket(r, e, p, kWholePacket)) ReadFontEntries(r, p);
                break;
            case packet::kInitialFont:
                if (LoadPacket(r, e, p, kInitialFontBytes)) ReadInitialFont(r, p);
                break;
            case packet::kFontDescriptor:
                if (LoadPacket(r, e, p, kDescriptorBytes)) ReadFontDescriptor(r, p, i);
                break;
            default:
                if (IsLookupPacket(e.type)) {
                    AddQueuedPacket(r, Wp6QueuedPacket{static_cast<uint16_t>(i), e.type, e.offset,
                                                       e.size, e.flags});
                }
                break;
        }
    }
}

}  // namespace pvx::wp6
