// Pictures: an inline picture behind its picture header in the document stream (a metafile,
// a linked file's name, a Macintosh picture), and an embedded object's display metafile in
// its storage under "ObjectPool".
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "cfb_read.h"
#include "le_bytes.h"
#include "pvx/catalogue.h"
#include "pvx/pictures.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "reader_state.h"
#include "structure.h"
#include "word6_shared.h"

namespace word6::reader {
namespace codes = pvx::codes;
namespace {

// The header fields read lie within its first 36 bytes.
constexpr uint16_t kLeastHeader = 36;
constexpr int kLinkedFile = 98, kUnknownKind = 99, kSearchMacintosh = 8;
// A version 2 Macintosh picture: the version opcode, version 2 and the header opcode.
constexpr std::array<uint8_t, 6> kMacintoshVersion2 = {0x00, 0x11, 0x02, 0xFF, 0x0C, 0x00};
// The picture's size field lies ten bytes before them: 16 bytes back from their end.
constexpr int kBackToSize = 16;

std::string ObjectStream(int32_t fcPic, const char* name) {
    std::string path = "ObjectPool";
    path += '\0';
    path += "_" + std::to_string(fcPic);
    path += '\0';
    path += '\3';
    path += name;
    path += '\0';
    path += '\0';
    return path;
}

uint32_t Read32(int stream, int64_t at) {
    uint8_t b[4] = {};
    cfb::CfbReadSeek(stream, at);
    cfb::CfbReadBytes(stream, b, 4);
    return U32(b);
}

int EmbeddedObject(int32_t fcPic) {
    const int file = DocFile();
    uint32_t width = 0, height = 0, x_scale = 0, y_scale = 0;
    int pic = cfb::CfbReadFindStream(file, ObjectStream(fcPic, "PIC").data());
    if (pic >= 0) {
        width = Read32(pic, 20);
        height = Read32(pic, 24);
        x_scale = Read32(pic, 44);
        y_scale = Read32(pic, 48);
        cfb::CfbReadCloseStream(pic);
    }
    int meta = cfb::CfbReadFindStream(file, ObjectStream(fcPic, "META").data());
    if (meta < 0) return 0;
    if (!TakePictureBudget(cfb::CfbReadSize(meta))) {
        cfb::CfbReadCloseStream(meta);
        return 0;
    }
    cfb::CfbReadSeek(meta, 8);
    pvx::PictureInfo info;
    info.kind = pvx::kPictureMetafile;
    info.width = static_cast<int32_t>(static_cast<uint32_t>(width * x_scale) / 1000);
    info.height = static_cast<int32_t>(static_cast<uint32_t>(height * y_scale) / 1000);
    info.goal_width = static_cast<int32_t>(width);
    info.goal_height = static_cast<int32_t>(height);
    pvx::EmitPicture(
        info, [meta] { return cfb::CfbReadByte(meta); }, 1);
    cfb::CfbReadCloseStream(meta);
    return 0;
}

// The bytes of an inline picture's data, counted down from lcb to cbHeader.
struct InlineData {
    int stream = -1;
    uint32_t remaining = 0, header = 0;
    int Next() {
        if (remaining <= header) return -1;
        --remaining;
        return cfb::CfbReadByte(stream);
    }
};

void LinkedFileName(InlineData& data) {
    // The name's bytes as they stand; frame bytes would break the record.
    pvx::CodeBegin(codes::PictureFile);
    for (int b; (b = data.Next()) >= 0;)
        if (!pvx::IsFrameByte(b)) pvx::OutByte(b);
    pvx::OutByte(pvx::kUs);
    pvx::CodeEnd();
}

// Looks for a version 2 Macintosh picture in the data; the kind it gives the picture, with
// the data set to start at the picture's size field (or at the start, for recognition).
int FindMacintoshPicture(InlineData& data, int64_t start, uint32_t lcb) {
    std::array<int, kBackToSize> last;
    last.fill(-1);
    for (int b; (b = data.Next()) >= 0;) {
        std::rotate(last.begin(), last.begin() + 1, last.end());
        last.back() = b;
        if (std::equal(kMacintoshVersion2.begin(), kMacintoshVersion2.end(),
                       last.end() - kMacintoshVersion2.size())) {
            const int64_t here = cfb::CfbReadTell(data.stream);
            if (here - kBackToSize >= start) {
                cfb::CfbReadSeek(data.stream, here - kBackToSize);
                data.remaining += kBackToSize;
                return pvx::kPictureMacintosh;
            }
        }
    }
    cfb::CfbReadSeek(data.stream, start);
    data.remaining = lcb;
    return pvx::kPictureUnknown;
}

void InlinePicture(int32_t fcPic) {
    const int stream = DocStream();
    const int64_t kept = cfb::CfbReadTell(stream);
    uint8_t head[6] = {};
    const uint32_t at = static_cast<uint32_t>(fcPic);
    if (ReadStreamAt(at, head, 6) != 6) {
        cfb::CfbReadSeek(stream, kept);
        return;
    }
    const uint32_t lcb = U32(head);
    const uint16_t cbHeader = U16(head + 4);
    // A header too short for its fields, or data past the stream's end, is no picture.
    if (cbHeader < kLeastHeader || lcb < cbHeader ||
        static_cast<int64_t>(at) + lcb > Doc().stream_size || !TakePictureBudget(lcb)) {
        cfb::CfbReadSeek(stream, kept);
        return;
    }
    std::vector<uint8_t> header(cbHeader);
    ReadStreamAt(at, header.data(), cbHeader);
    const int mm = S16(&header[6]);
    const int32_t dxaGoal = S16(&header[28]), dyaGoal = S16(&header[30]);
    const uint16_t mx = U16(&header[32]), my = U16(&header[34]);
    const int64_t data_start = static_cast<int64_t>(at) + cbHeader;
    cfb::CfbReadSeek(stream, data_start);
    InlineData data{stream, lcb, cbHeader};
    if (mm == kLinkedFile) {
        LinkedFileName(data);
    } else {
        pvx::PictureInfo info;
        info.kind = mm == kUnknownKind ? pvx::kPictureUnknown : pvx::kPictureMetafile;
        info.width = mx != 0 ? static_cast<int32_t>(DivideRounded(mx * dxaGoal, 1000)) : dxaGoal;
        info.height = my != 0 ? static_cast<int32_t>(DivideRounded(my * dyaGoal, 1000)) : dyaGoal;
        info.goal_width = dxaGoal;
        info.goal_height = dyaGoal;
        if (mm == kSearchMacintosh) info.kind = FindMacintoshPicture(data, data_start, lcb);
        pvx::EmitPicture(
            info, [&data] { return data.Next(); }, 1);
    }
    cfb::CfbReadSeek(stream, kept);
}

}  // namespace

int ConvertWord6Picture(const CharacterProperties& c) {
    if (!c.fcPic.set) return -1;
    if (c.fOle2.set || c.fObj.set) {
        if (!c.fOle2.set || c.fObj.set || c.fcPic.v == 0) return -1;
        return EmbeddedObject(c.fcPic.v);
    }
    InlinePicture(c.fcPic.v);
    return 0;
}

}  // namespace word6::reader
