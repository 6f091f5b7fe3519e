// Pictures: "\pict" groups from the picture records. A Windows metafile is copied as it
// stands; a picture a graphics filter converted goes back through the graphics filter of the
// output's picture format, unless its bytes are already of a format RTF holds; any other
// picture is kept when RTF holds its format.
#include <algorithm>
#include <optional>
#include <vector>

#include "pvx/catalogue.h"
#include "pvx/pictures.h"
#include "pvx/records.h"
#include "pvx/siblings.h"
#include "pvx/stream.h"
#include "shared/rtf_keywords.h"
#include "writer/handlers.h"
#include "writer/paragraph_props.h"
#include "writer/picture_formats.h"
#include "writer/pictures.h"
#include "writer/record_text.h"
#include "writer/rtf_output.h"
#include "writer/writer_state.h"

namespace pvx {
namespace {

constexpr int32_t kTwipsPerPoint = 20;
// The line spacing RTF readers keep at most (22 inches).
constexpr int32_t kMaxLineSpacing = 31680;

struct PictureSizes {
    int32_t width = 0;
    int32_t height = 0;
    int32_t goal_width = 0;
    int32_t goal_height = 0;
    int32_t scale_x = 100;
    int32_t scale_y = 100;
};

int HexValue(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The scale in percent at which the picture's own size shows at its goal size, rounded to
// the nearest; a goal below 1 becomes the size itself.
int32_t ScaleOf(int32_t size, int32_t& goal) {
    if (goal < 1) {
        goal = size;
        return 100;
    }
    int64_t scale = (int64_t{size} * 100 + goal / 2) / goal;
    return static_cast<int32_t>(std::clamp<int64_t>(scale, 0, INT32_MAX));
}

PictureSizes SizesOf(const RtfPictureState& p) {
    PictureSizes s;
    s.width = p.width;
    s.height = p.height;
    s.goal_width = p.goal_width;
    s.goal_height = p.goal_height;
    s.scale_x = ScaleOf(s.width, s.goal_width);
    s.scale_y = ScaleOf(s.height, s.goal_height);
    return s;
}

// "{\pict ", the format's words and the sizes. A format in points gives its own size in
// points, and its goal size too below output level 2.
void BeginPictureGroup(const RtfPictureFormat& format, const PictureSizes& s, bool scales) {
    OutRtfText('{');
    WriteWord(kw::kPict);
    OutRtfString(format.words);
    const int32_t unit = format.points ? kTwipsPerPoint : 1;
    const int32_t goal_unit = format.points && Writer().output_level != 2 ? kTwipsPerPoint : 1;
    WriteKeyword(kw::kPicw, s.width / unit);
    WriteKeyword(kw::kPich, s.height / unit);
    WriteKeyword(kw::kPicwGoal, s.goal_width / goal_unit);
    WriteKeyword(kw::kPichGoal, s.goal_height / goal_unit);
    if (!scales) return;
    WriteKeyword(kw::kPicscalex, s.scale_x);
    WriteKeyword(kw::kPicscaley, s.scale_y);
}

void EndPictureGroup() {
    OutRtfText('}');
    ++Writer().doc.line_width;
}

// The hexadecimal digits of the current parameter, in pairs, up to its US (consumed) or the
// end of the record (its RS, or the ESC of a record nested where data belongs, given back);
// the first skip bytes are left out, and so is a lone last digit.
void CopyHexData(int32_t skip) {
    int high = -1;
    for (;;) {
        int byte = InByte();
        if (byte == -1 || byte == kUs) return;
        if (byte == kRs || byte == kEsc) {
            UnreadByte(byte);
            return;
        }
        int digit = HexValue(byte);
        if (digit < 0) continue;
        if (high < 0) {
            high = digit;
            continue;
        }
        if (skip > 0) {
            --skip;
        } else {
            OutHexByte(high * 16 + digit);
        }
        high = -1;
    }
}

// The picture's first bytes, read from its data and given back.
std::vector<uint8_t> PeekPictureHead() {
    std::vector<int> taken;
    std::vector<uint8_t> head;
    int high = -1;
    while (head.size() < kPictureHeadBytes) {
        int byte = InByte();
        if (byte == -1) break;
        if (byte == kUs || byte == kRs || byte == kEsc) {
            UnreadByte(byte);
            break;
        }
        taken.push_back(byte);
        int digit = HexValue(byte);
        if (digit < 0) continue;
        if (high < 0) {
            high = digit;
        } else {
            head.push_back(static_cast<uint8_t>(high * 16 + digit));
            high = -1;
        }
    }
    for (auto it = taken.rbegin(); it != taken.rend(); ++it)
        UnreadByte(*it);
    return head;
}

void WriteHeldData(const RtfPictureFormat& format, const PictureSizes& s) {
    BeginPictureGroup(format, s, true);
    CopyHexData(format.skip);
    EndPictureGroup();
}

// A picture a graphics filter converted: back through the graphics filter of the output's
// picture format. The group is begun only when the filter delivers, so that a failed
// conversion leaves nothing of the picture. Bytes of a format RTF holds need no filter unless
// they are of that very format and its filter is there to take them.
void WriteConvertedPicture(RtfWriterState& w, const PictureSizes& s) {
    PictureInfo& info = w.pictures.export_info;
    info.kind = w.char_set == kRtfMac ? kPictureMacintosh : kPictureMetafile;
    info.id = 1;
    const int filter = PictureKindToFilter(info.kind);
    std::optional<RtfPictureFormat> held = PictureFormatOfData(PeekPictureHead());
    if (held && (held->filter != filter || SiblingFilterExists(filter, 1) != 0)) {
        WriteHeldData(*held, s);
        return;
    }
    const RtfPictureFormat format = *PictureFormatOfFilter(filter);
    bool begun = false;
    auto begin = [&] {
        if (!begun) BeginPictureGroup(format, s, true);
        begun = true;
    };
    int result = ExportPictureViaSibling(info, [&](int byte) {
        begin();
        OutHexByte(byte);
    });
    if (result == 0) begin();
    if (begun) EndPictureGroup();
}

// Any other kind: kept when its bytes, or else its kind, name a format RTF holds.
void WriteOtherPicture(int kind, const PictureSizes& s) {
    std::optional<RtfPictureFormat> format = PictureFormatOfData(PeekPictureHead());
    int filter = PictureKindToFilter(kind);
    if (!format && filter != 0) format = PictureFormatOfFilter(filter);
    if (format) WriteHeldData(*format, s);
}

void WritePictureData(RtfWriterState& w) {
    WritePendingParagraph();
    const RtfPictureState& p = w.pictures;
    const PictureSizes s = SizesOf(p);
    if (p.kind == kPictureMetafile) {
        ParamDecReadOpt();
        WriteHeldData(*PictureFormatOfFilter(kMetafileFilter), s);
    } else if (p.kind == kPictureConverted) {
        WriteConvertedPicture(w, s);
    } else {
        WriteOtherPicture(p.kind, s);
    }
}

void TakePictureHeader(RtfPictureState& p) {
    ParamReader in;
    p.kind = in.Dec();
    for (int unused = 0; unused < 3; ++unused)
        in.Dec();
    p.width = std::max(in.Dec(), 0);
    p.height = std::max(in.Dec(), 0);
    p.goal_width = std::max(in.Dec(), 0);
    p.goal_height = std::max(in.Dec(), 0);
    if (p.object_width > 0) p.width = p.object_width;
    if (p.object_height > 0) p.height = p.object_height;
}

// An exact line height would cut the picture off: it ends, and the paragraph goes on at the
// spacing of its line multiple.
void EndExactLineHeight(RtfWriterState& w) {
    w.section.exact_height = -1;
    w.line_pitch = 240;
    w.line_spacing = std::clamp(w.spacing_multiple, 0, kMaxLineSpacing);
}

}  // namespace

int MacPictureWriter(int, int) {
    RtfWriterState& w = Writer();
    ParamReader in;
    if (in.Dec() != 0) return CodeSkip();
    WritePendingParagraph();
    if (w.section.exact_height != -1) {
        EndExactLineHeight(w);
        OutRtfString("\\sl0 ");
    }
    const int top = in.Dec();
    const int left = in.Dec();
    const int bottom = in.Dec();
    const int right = in.Dec();
    const int count = in.Dec();
    for (int i = 0; i < count && !in.Ended(); ++i)
        in.Dec();
    PictureSizes s;
    s.width = (right - left) * kTwipsPerPoint;
    s.height = (bottom - top) * kTwipsPerPoint;
    s.goal_width = s.width;
    s.goal_height = s.height;
    BeginPictureGroup(*PictureFormatOfFilter(kMacintoshFilter), s, false);
    if (!in.Ended()) {
        for (int value; (value = ParamHexRead()) >= 0;)
            OutHexByte(value & 0xFF);
    }
    EndPictureGroup();
    return CodeSkip();
}

int PictureWriter(int, int code) {
    RtfWriterState& w = Writer();
    if (code == codes::PictureHeader) {
        TakePictureHeader(w.pictures);
    } else {
        WritePictureData(w);
    }
    CodeSkip();
    if (w.section.exact_height != -1) {
        EndExactLineHeight(w);
        w.doc.writer_paragraph_pending = 1;
        WriteParagraphProps(0);
    }
    return 0;
}

int SkipPictureParameters(int, int) {
    ParamDecReadOpt();
    ParamDecReadOpt();
    ParamReader in;
    for (int i = 0; i < 6; ++i)
        in.Dec();
    return CodeSkip();
}

}  // namespace pvx
