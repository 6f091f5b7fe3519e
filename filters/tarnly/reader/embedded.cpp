// Pictures and objects: the "[Embedded]" list at the end of the document file, the picture
// frames that bind its entries to a page or an anchor, and their data written into the
// intermediate stream.
//
// The list and the data are read straight from the document file, whose position is given
// back afterwards, so the section and body reading around them goes on where it was.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "pvx/byte_callbacks.h"
#include "pvx/catalogue.h"
#include "pvx/exit_code.h"
#include "pvx/files.h"
#include "pvx/ole.h"
#include "pvx/options.h"
#include "pvx/pictures.h"
#include "pvx/records.h"
#include "pvx/warnings.h"
#include "reader/frames.h"
#include "reader/input.h"
#include "reader/lines.h"
#include "reader/text_out.h"

namespace pvx::tarnly {

namespace {

// Longer list lines are left out with a warning, and reading goes on with the next.
constexpr size_t kEntryLineMax = 511;
constexpr size_t kExtensionMax = 7;
constexpr int kTrailerDigits = 10;
constexpr int64_t kPadBlock = 512;
// Length of the header in front of a placeable Windows metafile; the raw picture record is written
// without it.
constexpr int64_t kPlaceableHeader = 22;
constexpr int32_t kObjectBuffer = 1024;
// The list holds at most 50 lines of at most 511 characters: what is read of it.
constexpr int64_t kListBytes = kMaxObjects * (kEntryLineMax + 2) + 64;
constexpr int kUnknownPicture = 699;

constexpr char kEntryOutside[] = "a picture or object listed outside the document was left out";
constexpr char kEntryBadLine[] = "a picture or object with a damaged list entry was left out";
constexpr char kObjectUnread[] = "an embedded object that could not be read was left out";

// Reads count bytes at offset; fewer when the file ends first.
std::string ReadAt(FileHandle file, int64_t offset, int64_t count) {
    std::string bytes;
    // A bad range or a failed seek gives an empty string. The file position is left moved, so
    // ReadEmbeddedList and EmitObject note it beforehand and put it back.
    if (offset < 0 || count <= 0 || FileSeek(file, offset, 0) != offset) return bytes;
    bytes.resize(static_cast<size_t>(count));
    const int32_t n = FileRead(file, bytes.data(), static_cast<int32_t>(count));
    bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return bytes;
}

// Placeable metafiles begin with the key 0x9AC6CDD7, stored low byte first. The casts are needed
// because plain char may be signed, which would make these bytes compare as negative numbers.
bool IsPlaceable(const std::string& head) {
    return head.size() >= 4 && static_cast<unsigned char>(head[0]) == 0xD7 &&
           static_cast<unsigned char>(head[1]) == 0xCD &&
           static_cast<unsigned char>(head[2]) == 0xC6 &&
           static_cast<unsigned char>(head[3]) == 0x9A;
}

// Values of an entry line, one separator (blank or TAB) between each two.
class EntryFields {
  public:
    // Only a reference to the line is kept, so the string must outlive this object.
    explicit EntryFields(const std::string& line) : line_(line) {}
    bool Next(std::string& value) {
        if (at_ == std::string::npos) return false;
        // Two separators in a row give an empty value between them. After the last value at_
        // becomes npos, which makes Ended true and the next call fail.
        const size_t sep = line_.find_first_of(" \t", at_);
        value = line_.substr(at_, sep == std::string::npos ? std::string::npos : sep - at_);
        at_ = sep == std::string::npos ? std::string::npos : sep + 1;
        return true;
    }
    bool Ended() const { return at_ == std::string::npos; }
    // The remainder is taken whole, blanks included, so a file name may contain them.
    std::string Rest() const { return at_ == std::string::npos ? "" : line_.substr(at_); }

  private:
    const std::string& line_;
    size_t at_ = 0;
};

// The offset the trailer gives: up to ten digits before the final line end, 0 for none.
// trailer receives the last line's text.
int64_t TrailerOffset(const std::string& tail, std::string& trailer) {
    // Without a final line end there is no trailer: the result is 0 and trailer stays untouched.
    if (tail.empty() || tail.back() != '\n') return 0;
    size_t end = tail.size() - 1;
    if (end > 0 && tail[end - 1] == '\r') --end;
    const size_t start = tail.rfind('\n', end == 0 ? std::string::npos : end - 1);
    trailer = tail.substr(start == std::string::npos ? 0 : start + 1,
                          end - (start == std::string::npos ? 0 : start + 1));
    int64_t value = 0;
    int64_t scale = 1;
    int digits = 0;
    // Digits are gathered from the right, each worth ten times the one before: "4096" adds 6, 90,
    // 0 and 4000. The first other character ends the number, so text may stand ahead of it.
    for (size_t i = end; i > 0 && digits < kTrailerDigits; --i, ++digits) {
        const char c = tail[i - 1];
        if (c < '0' || c > '9') break;
        value += (c - '0') * scale;
        scale *= 10;
    }
    return value;
}

// In a file padded to whole blocks: the eight characters that end with the last digit of
// the final block, as a number.
int64_t PaddedOffset(FileHandle file, int64_t size) {
    const std::string block = ReadAt(file, size - kPadBlock, kPadBlock);
    if (static_cast<int64_t>(block.size()) != kPadBlock) return 0;
    // The scan goes back over the padding to the last digit. Stopping above 7 leaves room for the
    // eight characters, so i - 8 cannot wrap below zero.
    for (size_t i = block.size(); i > 7; --i) {
        if (block[i - 1] < '0' || block[i - 1] > '9') continue;
        int64_t value = 0;
        for (size_t k = i - 8; k < i; ++k) {
            // Characters other than digits are passed over, so "ab 04096" gives 4096.
            if (block[k] >= '0' && block[k] <= '9') value = value * 10 + (block[k] - '0');
        }
        return value;
    }
    return 0;
}

// Parses an entry line into o; false when the line ends the list.
bool ParseEntry(const std::string& line, EmbeddedObject& o) {
    EntryFields f(line);
    std::string number;
    std::string extension;
    std::string offset;
    std::string size;
    // Number, extension, offset and size must all be present; a line with fewer is no entry, and
    // ReadEntries stops there.
    if (!f.Next(number) || f.Ended() || !f.Next(extension) || f.Ended() || !f.Next(offset) ||
        f.Ended() || !f.Next(size)) {
        return false;
    }
    o.object = std::atoi(number.c_str());
    o.extension = extension;
    o.offset = std::strtoll(offset.c_str(), nullptr, 10);
    o.size = std::strtoll(size.c_str(), nullptr, 10);
    // Zero offset and size mark a picture kept in a file of its own. Two more values are skipped
    // and the rest is the name: "7 .bmp 0 0 1 2 my file.bmp" gives "my file.bmp".
    if (o.offset == 0 && o.size == 0) {
        std::string skipped;
        if (f.Ended() || !f.Next(skipped) || f.Ended() || !f.Next(skipped)) return false;
        o.file_name = f.Rest();
    }
    return true;
}

// Whether an entry's data lies within the document; entries of files of their own pass.
bool EntryInside(TarnlyReader& r, const EmbeddedObject& o) {
    if (o.offset == 0 && o.size == 0) return true;
    // Comparing the size with what is left after the offset avoids an overflowing sum. In a
    // document of 1000 bytes, offset 900 with size 200 fails because only 100 bytes remain.
    if (o.offset < 0 || o.size < 0 || o.offset > r.source_size ||
        o.size > r.source_size - o.offset) {
        return false;
    }
    // Placeable data must at least hold its header, because EmitObject skips those 22 bytes and
    // the length written is the size less the skip.
    if (o.size < kPlaceableHeader && o.size >= 4 && IsPlaceable(ReadAt(r.file, o.offset, 4)))
        return false;
    return true;
}

// Takes entries until a line opens a new section, repeats the trailer or cannot be parsed, or
// until the list is full. Entries that parse but break a limit are dropped with a warning and do
// not end the list.
void ReadEntries(TarnlyReader& r, const std::string& bytes, const std::string& trailer) {
    FrameSet& fs = r.frames;
    size_t at = 0;
    // Only accepted entries count towards the limit.
    while (static_cast<int>(fs.objects.size()) < kMaxObjects) {
        const size_t lf = bytes.find('\n', at);
        if (lf == std::string::npos) return;  // the list's last line has no end
        std::string line;
        for (size_t i = at; i < lf; ++i) {
            if (bytes[i] != '\r') line.push_back(bytes[i]);
        }
        at = lf + 1;
        if (!line.empty() && line[0] == '[') return;
        // The file's last line holds the offset of the list and is not an entry.
        if (line == trailer) return;
        if (line.size() > kEntryLineMax) {
            Warn(kExitWarningPartial, kEntryBadLine);
            continue;
        }
        EmbeddedObject o;
        if (!ParseEntry(line, o)) return;
        if (o.extension.size() > kExtensionMax) {
            Warn(kExitWarningPartial, kEntryBadLine);
            continue;
        }
        if (!EntryInside(r, o)) {
            Warn(kExitWarningPartial, kEntryOutside);
            continue;
        }
        fs.objects.push_back(o);
    }
}

// The bytes of an entry's data, a buffer at a time, from the document file's position.
struct DataSource {
    FileHandle file;
    int64_t remaining;
    std::vector<uint8_t> buffer;
    size_t at = 0;
    size_t filled = 0;

    // Gives the next byte, or -1 at the end. The buffer must hold kObjectBuffer bytes, and nothing
    // else may move the file position while data is being drawn, because each refill reads on from
    // where the last one stopped.
    int Next() {
        if (at == filled) {
            if (remaining <= 0) return -1;
            const int64_t want = std::min<int64_t>(remaining, kObjectBuffer);
            const int32_t n = FileRead(file, buffer.data(), static_cast<int32_t>(want));
            if (n <= 0) {
                // A short file or a read error ends the data for good: with nothing remaining,
                // later calls return -1 without reading again.
                remaining = 0;
                return -1;
            }
            remaining -= n;
            at = 0;
            filled = static_cast<size_t>(n);
        }
        return buffer[at++];
    }
};

// Embedded data passes true for bitmaps; a picture in its own file passes false, so there ".bmp"
// gives kPictureUnknown.
int PictureKind(const std::string& extension, bool bitmaps) {
    if (extension == ".tdw") return 614;
    if (extension == ".wmf") return 1;
    if (bitmaps && extension == ".bmp") return 513;
    return kPictureUnknown;
}

// Opens the frame around a picture or object that has no anchor and is not in a cell; the caller
// writes FrameEnd after the content.
void WriteFrameBegin(const EmbeddedObject& o) {
    CodeBegin(codes::FrameBegin);
    ParamHexByteUs(2);
    for (int v : {FrameAnchorValue(o.flags), 4, 0, 2, (o.flags & kFramePassedOn) != 0 ? 1 : 0,
                  o.width, o.height, o.x, o.y, 240, 0, 240, 240})
        ParamDecWord(v);
    ParamHexWord(FrameBorderWord(o.border_flags, o.kind));
    ParamDecWord(5050);
    ParamDecWord(0);
    CodeEnd();
}

// The size at full scale; the size shown when the frame gives none.
int32_t GoalWidth(const EmbeddedObject& o) {
    return o.full_width != 0 ? o.full_width : o.width;
}
int32_t GoalHeight(const EmbeddedObject& o) {
    return o.full_height != 0 ? o.full_height : o.height;
}

PictureInfo InfoOf(const EmbeddedObject& o, int kind, bool placeable) {
    PictureInfo info;
    info.kind = kind;
    info.id = placeable ? 0 : 1;
    info.value1 = 0;
    info.value2 = o.x;
    info.value3 = o.y;
    info.width = o.width;
    info.height = o.height;
    info.goal_width = GoalWidth(o);
    info.goal_height = GoalHeight(o);
    return info;
}

void WriteRawPicture(const EmbeddedObject& o, DataSource& source, int64_t skip) {
    DecRecord(codes::PictureHeader,
              {1, 1, o.x, o.y, o.width, o.height, GoalWidth(o), GoalHeight(o)});
    CodeBegin(codes::PictureData);
    // The length announced must match the bytes that follow, so the skipped header is taken off:
    // 1022 bytes with a skip of 22 announce 1000.
    ParamDecLong(static_cast<uint32_t>(o.size - skip));
    // The source starts at the first byte of the entry, so the header is read and dropped here.
    for (int64_t i = 0; i < skip; ++i)
        source.Next();
    for (int b = source.Next(); b >= 0; b = source.Next())
        PutHexByte(b);
    OutByte(kUs);
    CodeEnd();
}

void WriteObjectData(const EmbeddedObject& o, DataSource& source, bool framed) {
    const uint8_t mode = Options().o_byte;
    // The option chooses the form: 1 writes the object as a code, 2 converts its native data, 4
    // its presentation. With another value neither object nor frame is written.
    if (mode != 1 && mode != 2 && mode != 4) return;
    OlePlacement placement;
    placement.values = {8, o.width, o.height, o.width, o.height, 1000, 1000, o.x, o.y};
    OleObjectPtr tree =
        OleObjectReadBinary([&source] { return source.Next(); }, static_cast<uint64_t>(o.size));
    // The object is read before the frame is opened, so an unreadable one leaves a warning and no
    // empty frame.
    if (!tree) {
        Warn(kExitWarningPartial, kObjectUnread);
        return;
    }
    if (framed) WriteFrameBegin(o);
    if (mode == 1)
        OleObjectWriteCode(*tree, placement, OutByteSink);
    else if (mode == 2)
        OleObjectConvertNative(*tree, OutByteSink);
    else
        OleObjectConvertPresentation(*tree, OutByteSink);
    OleObjectFree(tree);
    if (framed) CodeBare(codes::FrameEnd);
}

}  // namespace

// Finds the list through the offset in the file's last line, or in its last block when the file is
// padded, and fills the object table. The body reading depends on the file position, so it is
// noted first and set back at the end.
void ReadEmbeddedList(TarnlyReader& r) {
    FrameSet& fs = r.frames;
    fs.objects.clear();
    if (r.file == kNoFile || r.source_size <= 0) return;
    const int64_t position = FileSeek(r.file, 0, 1);
    if (position < 0) return;

    // The last 64 bytes are enough for a line end and the ten digits that TrailerOffset takes.
    const int64_t tail_size = std::min<int64_t>(r.source_size, 64);
    std::string trailer;
    int64_t offset = TrailerOffset(ReadAt(r.file, r.source_size - tail_size, tail_size), trailer);
    bool padded = false;
    // The padded form is tried only when the trailer gave no offset and the size is a whole number
    // of 512-byte blocks.
    if (offset <= 0 && r.source_size % kPadBlock == 0) {
        offset = PaddedOffset(r.file, r.source_size);
        padded = true;
    }
    if (offset > 0 && offset < r.source_size) {
        const std::string region =
            ReadAt(r.file, offset, std::min<int64_t>(kListBytes, r.source_size - offset));
        const size_t lf = region.find('\n');
        // Without a line end this stays empty and cannot match the heading, so lf is valid
        // wherever it is used below.
        std::string first = region.substr(0, lf == std::string::npos ? 0 : lf);
        if (!first.empty() && first.back() == '\r') first.pop_back();
        if (first == "[Embedded]") {
            ReadEntries(r, region.substr(lf + 1), trailer);
        } else if (!padded && offset >= 10) {
            // If the heading is not at the offset, an unpadded file is read from ten bytes
            // earlier; the test for at least 10 keeps that start inside the file.
            ReadEntries(r,
                        ReadAt(r.file, offset - 10,
                               std::min<int64_t>(kListBytes, r.source_size - offset + 10)),
                        trailer);
        }
    }
    FileSeek(r.file, position, 0);
}

// Reads a picture frame's description and stores it in the matching list entry, which EmitObject
// later writes. Values are taken line by line, so the order of reads and skips must follow the
// document's layout exactly.
void ReadPictureFrame(TarnlyReader& r, int32_t flags, int32_t number) {
    const int32_t x = ReadTwips(r);
    const int32_t y = ReadTwips(r);
    SkipLines(r, 2);
    const int32_t borders = ReadNumber(r);
    SkipLines(r, 2);
    const int32_t kind = ReadNumber(r);
    SkipLines(r, 2);
    const int32_t object = ReadNumber(r);
    int32_t anchor = kNoAnchor;
    // Only a frame in the text has an anchor line. Any other is counted as a page frame, and that
    // count makes NextLine write page frames at a page break.
    if ((flags & kFrameInText) != 0)
        anchor = ReadNumber(r);
    else
        ++r.frames.page_frames;
    if (r.run_error != 0 || !SkipToLine(r, "[frmlay]", "[isd]")) return;
    SkipLines(r, 2);
    if (r.run_error != 0 || !SkipToLine(r, "[isd]", "[edoc]")) return;
    EmbeddedObject* entry = nullptr;
    // The first entry with this object number is used; without one the frame is dropped and
    // nothing is stored.
    for (EmbeddedObject& o : r.frames.objects) {
        if (o.object == object) {
            entry = &o;
            break;
        }
    }
    if (entry == nullptr) return;
    entry->sequence = r.frames.next_sequence++;
    SkipLines(r, 5);
    const int64_t left = ReadLong(r);
    const int64_t top = ReadLong(r);
    const int64_t right = ReadLong(r);
    const int64_t bottom = ReadLong(r);
    int32_t scale = ReadNumber(r);
    if (scale <= 0) scale = 100;
    entry->flags = flags;
    entry->x = x;
    entry->y = y;
    // Only the distance between the edges matters: left 5000 and right 2000 give a width of 3000.
    entry->width = ClampTwips(std::llabs(right - left));
    entry->height = ClampTwips(std::llabs(bottom - top));
    entry->anchor = anchor;
    entry->number = number;
    entry->border_flags = borders;
    entry->kind = kind;
    // The scale is a percentage, so a width of 3000 shown at 50 is 6000 at full size. The product
    // is formed in 64 bits and clamped after the division.
    entry->full_width = ClampTwips(int64_t{entry->width} * 100 / scale);
    entry->full_height = ClampTwips(int64_t{entry->height} * 100 / scale);
}

void EmitObject(TarnlyReader& r, size_t index, bool in_cell) {
    EmbeddedObject& o = r.frames.objects[index];
    if (o.written) return;
    // Set before writing, so an entry goes out at most once, even if its data turns out to be
    // unreadable.
    o.written = true;
    // An anchored picture or one in a cell stands in the text itself; the others need a frame to
    // carry their place.
    const bool framed = o.anchor == kNoAnchor && !in_cell;
    const int64_t position = FileSeek(r.file, 0, 1);
    int64_t skip = 0;
    if (o.size >= 4 && IsPlaceable(ReadAt(r.file, o.offset, 4))) skip = kPlaceableHeader;
    // ReadAt has moved the position, so the data's start is sought again. If that fails the size
    // becomes 0, and the source gives no bytes.
    if (o.size > 0 && FileSeek(r.file, o.offset, 0) != o.offset) o.size = 0;
    DataSource source{r.file, o.size, std::vector<uint8_t>(kObjectBuffer)};

    if (o.extension != ".ole" && o.size != 0) {
        if (framed) WriteFrameBegin(o);
        // This option hands the data to EmitPicture. Otherwise it is written raw, unless nothing
        // is left after the skipped header.
        if ((Options().graphics_flags & kGfxCdc) != 0) {
            PictureInfo info = InfoOf(o, PictureKind(o.extension, true), skip != 0);
            EmitPicture(
                info, [&source] { return source.Next(); }, 1);
        } else if (o.size != skip) {
            WriteRawPicture(o, source, skip);
        }
        if (framed) CodeBare(codes::FrameEnd);
    } else if (o.extension == ".ole") {
        WriteObjectData(o, source, framed);
    } else if (!o.file_name.empty() && o.offset == 0) {
        PictureInfo info = InfoOf(o, PictureKind(o.extension, false), false);
        if (framed) WriteFrameBegin(o);
        // When the file's picture could not be emitted, a record with its name is written in its
        // place.
        if (EmitPictureFile(info, o.file_name.c_str(), 1) == -1) {
            CodeBegin(codes::PictureFile);
            ParamPlainText(o.file_name.c_str());
            ParamDecWord(0);
            CodeEnd();
        }
        if (framed) CodeBare(codes::FrameEnd);
    } else {
        // With neither data nor a file name to go by, a header of unknown kind and an empty data
        // record still keep the picture's place and size.
        DecRecord(codes::PictureHeader,
                  {kUnknownPicture, 1, o.x, o.y, o.width, o.height, GoalWidth(o), GoalHeight(o)});
        CodeBegin(codes::PictureData);
        ParamDecWord(0);
        OutByte(kUs);
        CodeEnd();
    }
    if (position >= 0) FileSeek(r.file, position, 0);
}

}  // namespace pvx::tarnly
