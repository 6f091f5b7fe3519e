// An object's data is read into an OLE 1.0 object tree, which goes out as an EmbeddedObject
// record or converted into what its native or presentation data holds, by the object mode of
// the run's options. The object group's result (the picture or text the writing program put
// beside the object) stands for the same thing, so it is read as document text only when
// the object gave nothing.
#include <algorithm>
#include <cstdint>

#include "pvx/ole.h"
#include "pvx/options.h"
#include "pvx/stream.h"
#include "reader/main_loop.h"
#include "reader/objects.h"
#include "reader/pending.h"
#include "reader/picture_data.h"
#include "reader/skip_group.h"
#include "reader/tokenizer.h"
#include "shared/rtf_keywords.h"

namespace pvx::rtf {
namespace {

constexpr uint8_t kKeepObjects = 1;
constexpr uint8_t kConvertNative = 2;
constexpr uint8_t kConvertPresentation = 4;

// The size shown, from the object's own size and its scale factor in percent.
int32_t ShownSize(int32_t size, int32_t percent) {
    if (percent == 100) return size;
    int64_t shown = int64_t{size} * percent / 100;
    return static_cast<int32_t>(std::clamp<int64_t>(shown, INT32_MIN, INT32_MAX));
}

OlePlacement PlacementOf(const PictureState& p) {
    OlePlacement placement;
    placement.values = {8,
                        p.object_width,
                        p.object_height,
                        ShownSize(p.object_width, p.object_scale_x),
                        ShownSize(p.object_height, p.object_scale_y),
                        1000,
                        1000,
                        0,
                        0};
    return placement;
}

// The object in the stream, kept or converted; false when nothing was written for it.
bool WriteObject(const OleObject& tree, const OlePlacement& placement, uint8_t mode) {
    bool written = false;
    ByteSink out = [&written](int byte) {
        OutByte(byte);
        written = true;
    };
    if (mode == kKeepObjects) {
        OleObjectWriteCode(tree, placement, out);
    } else if (mode == kConvertNative) {
        OleObjectConvertNativeAt(tree, placement, out);
    } else {
        OleObjectConvertPresentationAt(tree, placement, out);
    }
    return written;
}

void ReadObjectData(RtfReader& r) {
    PictureState& p = r.pictures;
    const OlePlacement placement = PlacementOf(p);
    FlushIfPending(r);
    p.binary = false;
    p.binary_left = 0;
    bool written = false;
    // The object is read whole before any of it is written; one too large for the
    // intermediate format is left out.
    bool too_large = false;
    if (OleObjectPtr tree = OleObjectReadBinary(LimitedPictureSource(r, too_large))) {
        if (!too_large) written = WriteObject(*tree, placement, Options().o_byte);
        OleObjectFree(tree);
    }
    if (too_large) NotePictureTooLarge();
    p.object_scale_x = 100;
    p.object_scale_y = 100;
    SkipUndeliveredBinary(r);
    SkipGroupContent();
    if (!written) return;  // the result group that follows is read as document text
    // The data group closes as any group does, and the rest of the object group, its result
    // included, is passed over up to its closing brace.
    int brace = InByte();
    if (brace != '}') return;
    HandleDocumentByte(r, brace);
    SkipGroupContent();
}

void KeepNumber(int32_t& value) {
    int n = ReadTwips();
    if (n != -1) value = n;
}

}  // namespace

int ReadObject(RtfReader& r, int id, int) {
    PictureState& p = r.pictures;
    switch (id) {
        case kw::kObjw:
            KeepNumber(p.object_width);
            return 0;
        case kw::kObjh:
            KeepNumber(p.object_height);
            return 0;
        case kw::kObjscalex:
            KeepNumber(p.object_scale_x);
            return 0;
        case kw::kObjscaley:
            KeepNumber(p.object_scale_y);
            return 0;
        case kw::kObjdata: {
            // The object mode is compared whole: "/OD" beside a mode skips the data.
            uint8_t mode = Options().o_byte;
            if (mode == kKeepObjects || mode == kConvertNative || mode == kConvertPresentation) {
                ReadObjectData(r);
                return 0;
            }
            break;
        }
        default:
            break;
    }
    SkipRtfDelimiter();
    SkipGroupContent();
    return 0;
}

int SkipBinary(RtfReader&, int, int) {
    SkipRawBytes(ReadRtfNumberLoose());
    return 0;
}

}  // namespace pvx::rtf
