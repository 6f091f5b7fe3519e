// The file headers graphics filters expect in front of picture data, by filter number.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "picture_internal.h"
#include "pvx/byte_order.h"
#include "pvx/files.h"
#include "pvx/options.h"
#include "pvx/pictures.h"
#include "pvx/siblings.h"

namespace pvx {
namespace {

constexpr uint8_t kMetafileStart[] = {0x01, 0x00, 0x09, 0x00};
constexpr uint8_t kWordPerfectStart[] = {0xFF, 0x57, 0x50, 0x43};
constexpr uint8_t kPictVersion1[] = {0x11, 0x01};
constexpr uint8_t kPictVersion2[] = {0x00, 0x11, 0x02, 0xFF, 0x0C, 0x00};
constexpr size_t kPictPreamble = 512;
// The 512-byte preamble, then the picture's 2-byte size and 8-byte frame, put the version at 512 +
// 10.
constexpr size_t kPictVersionAt = 522;
constexpr uint8_t kWordPerfectHeader[] = {0xFF, 0x57, 0x50, 0x43, 0x10, 0x00, 0x00, 0x00,
                                          0x01, 0x16, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00};
constexpr size_t kWordPerfectVersionAt = 10;  // 1 for 606 pictures, 2 for 615

constexpr size_t kMetafileHeaderSize = 18;
// Requiring this many bytes before each step keeps the reads at offsets 6 and 8 inside the data,
// even for a record that is itself shorter.
constexpr size_t kMetafileRecordMin = 10;  // size, function and two parameters
constexpr int kSetWindowOrg = 0x020B;
constexpr int kSetWindowExt = 0x020C;
constexpr int kSetViewportOrg = 0x020D;
constexpr int kSetViewportExt = 0x020E;

// The size test comes first, so data too short to hold the prefix at that offset gives false and
// is not read past its end.
bool BeginsWith(std::span<const uint8_t> data, std::span<const uint8_t> prefix, size_t at = 0) {
    return data.size() >= at + prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), data.begin() + static_cast<long>(at));
}

// The flags tell a record that was not seen from one that holds zeros.
struct MetafileFrame {
    bool has_origin = false;
    bool has_extent = false;
    int32_t origin_y = 0;
    int32_t origin_x = 0;
    int32_t extent_y = 0;
    int32_t extent_x = 0;
};

// The window of the metafile's records, from behind its 18-byte header. Each record is its
// size in 16-bit words (32 bits), its function (16 bits) and its parameters; the walk ends at
// the end record (function 0), at a size that is 0 or negative, and at a record that would
// pass the end of the data.
MetafileFrame WalkMetafile(std::span<const uint8_t> data) {
    MetafileFrame frame;
    size_t at = kMetafileHeaderSize;
    while (at + kMetafileRecordMin <= data.size()) {
        const uint8_t* record = data.data() + at;
        int64_t words = GetInt32(record, 0);
        int function = GetUInt16(record + 4, 0);
        // Sizes count 16-bit words, so 5 means 10 bytes. Rejecting sizes of 0 or less guarantees
        // that the walk advances, and the 64-bit product cannot overflow.
        if (function == 0 || words <= 0 || words * 2 > static_cast<int64_t>(data.size() - at)) {
            break;
        }
        // These records store y before x.
        int32_t y = GetInt16(record + 6, 0);
        int32_t x = GetInt16(record + 8, 0);
        // A window record counts only while no origin is known, whereas a viewport record replaces
        // whatever was found, so the last viewport wins. The extent below follows the same rule.
        if ((function == kSetWindowOrg && !frame.has_origin) || function == kSetViewportOrg) {
            frame.has_origin = true;
            frame.origin_y = y;
            frame.origin_x = x;
        } else if ((function == kSetWindowExt && !frame.has_extent) ||
                   function == kSetViewportExt) {
            frame.has_extent = true;
            frame.extent_y = y;
            frame.extent_x = x;
        }
        at += static_cast<size_t>(words) * 2;
    }
    return frame;
}

// Metafile units per inch, for a goal size in twips, 1440 to the inch. An extent of 1000 over a
// goal of 2880 gives (1440000 + 1440) / 2880 = 500. The divisor must not be 0; PlaceableHeader
// tests the goal size before each call.
int64_t RoundedOver(int64_t extent, int32_t divisor) {
    return (extent * 1440 + divisor / 2) / divisor;
}

// The Aldus placeable header: key, handle 0, bounding box, units per inch, reserved 0 and
// the XOR of the ten words before the checksum; all little-endian.
std::vector<uint8_t> PlaceableHeader(std::span<const uint8_t> data, const PictureInfo& info) {
    MetafileFrame f = WalkMetafile(data);
    // Stays at 1000 when the records give no extent or when both goal sizes are 0.
    int64_t inch = 1000;
    int64_t right = 0;
    int64_t bottom = 0;
    if (f.has_extent) {
        // The height decides the scale; the width is used only when there is no goal height.
        if (info.goal_height != 0)
            inch = RoundedOver(f.extent_y, info.goal_height);
        else if (info.goal_width != 0)
            inch = RoundedOver(f.extent_x, info.goal_width);
        right = int64_t{f.origin_x} + f.extent_x;
        bottom = int64_t{f.origin_y} + f.extent_y;
    } else {
        // Without an extent the goal size itself becomes the box, with 3000 by 2000 standing in
        // for sizes of 0.
        right = int64_t{f.origin_x} + (info.goal_width != 0 ? info.goal_width : 3000);
        bottom = int64_t{f.origin_y} + (info.goal_height != 0 ? info.goal_height : 2000);
    }
    // Zero filling already supplies the handle at offset 4 and the reserved field at 16, so
    // neither is written below.
    std::vector<uint8_t> header(22, 0);
    PutInt32(static_cast<int32_t>(0x9AC6CDD7u), header.data(), 0);
    PutInt16(f.origin_x, header.data() + 6, 0);
    PutInt16(f.origin_y, header.data() + 8, 0);
    PutInt16(static_cast<int32_t>(right & 0xFFFF), header.data() + 10, 0);
    PutInt16(static_cast<int32_t>(bottom & 0xFFFF), header.data() + 12, 0);
    PutInt16(static_cast<int32_t>(inch & 0xFFFF), header.data() + 14, 0);
    // Has to come after every other field is in place, because it folds the bytes at offsets 0 to
    // 19; the result goes in at 20.
    uint16_t check = 0;
    for (size_t i = 0; i < 20; i += 2)
        check ^= GetUInt16(header.data() + i, 0);
    PutInt16(check, header.data() + 20, 0);
    return header;
}

}  // namespace

// Kinds other than the three named here pass through unchanged, so a kind that already is a filter
// number stays valid. 0 means that no filter is known yet.
int PictureKindToFilter(int kind) {
    switch (kind) {
        case kPictureMetafile:
            return kMetafileFilter;
        case kPictureMacintosh:
            return kMacintoshFilter;
        case kPictureUnknown:
            return 0;
        default:
            return kind;
    }
}

// An empty result means that nothing goes in front of the data: it does not start as the case
// requires, it already carries its header, or the filter has none here.
std::vector<uint8_t> PictureFileHeader(int filter, std::span<const uint8_t> data,
                                       const PictureInfo& info) {
    switch (filter) {
        case kMetafileFilter:
            if (BeginsWith(data, kMetafileStart)) return PlaceableHeader(data, info);
            return {};
        case kMacintoshFilter:
            // A version found at 522 shows that the preamble is already there. Otherwise 512 zero
            // bytes are supplied, also for data too short to reach that offset.
            if (BeginsWith(data, kPictVersion1, kPictVersionAt) ||
                BeginsWith(data, kPictVersion2, kPictVersionAt)) {
                return {};
            }
            return std::vector<uint8_t>(kPictPreamble, 0);
        case kWordPerfectFilter:
        case kWordPerfect2Filter: {
            if (BeginsWith(data, kWordPerfectStart)) return {};
            std::vector<uint8_t> header(std::begin(kWordPerfectHeader),
                                        std::end(kWordPerfectHeader));
            header[kWordPerfectVersionAt] = filter == kWordPerfectFilter ? 1 : 2;
            return header;
        }
        default:
            return {};
    }
}

namespace detail {

// Has to run before the picture data is written to the file, since the header goes in at the
// current position. A null pointer or a count of 0 or less is treated as no data.
PictureHeaderOutcome WritePictureFileHeaderChecked(FileHandle file, const uint8_t* data,
                                                   int32_t count, const PictureInfo& info) {
    std::span<const uint8_t> bytes(data,
                                   count > 0 && data != nullptr ? static_cast<size_t>(count) : 0);
    int filter = PictureKindToFilter(info.kind);
    if (info.kind == kPictureUnknown) {
        // The recognition library reads files: the first bytes go into a temporary for it.
        TempFile probe;
        // A probe that fails, or a format that is not recognized, gives filter -1 but still counts
        // as written: the target file is untouched, and CopySource goes on without a header
        // instead of ending the run.
        if (!probe.Create() || !probe.Write(bytes)) return {-1, true};
        // Closed first because detection opens the probe by its name.
        probe.Close();
        filter = DetectFileKind(probe.name().c_str(), nullptr);
        if (!IsGraphicsFilter(filter)) return {-1, true};
    }
    std::vector<uint8_t> header = PictureFileHeader(filter, bytes, info);
    // Having no header to write counts as success, so false means only that the target file
    // refused the bytes.
    bool written = header.empty() || WriteAll(file, header);
    return {filter, written};
}

}  // namespace detail

// Returns the filter number alone; CopySource uses the checked form because it also needs to know
// whether the write succeeded.
int WritePictureFileHeader(FileHandle file, const uint8_t* data, int32_t count,
                           const PictureInfo& info) {
    return detail::WritePictureFileHeaderChecked(file, data, count, info).filter;
}

int PictureFileFixup(FileHandle, int) {
    return 0;
}

}  // namespace pvx
