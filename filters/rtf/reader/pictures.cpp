// A picture's header names its format and its sizes; the sizes it goes out with are settled
// from the goal sizes and the scale factors, and its data is read as the picture routines
// ask for it.
#include "reader/pictures.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "pvx/pictures.h"
#include "pvx/queue.h"
#include "pvx/stream.h"
#include "reader/pending.h"
#include "reader/picture_data.h"
#include "reader/skip_group.h"
#include "reader/sub_documents.h"
#include "reader/tokenizer.h"
#include "shared/rtf_keywords.h"
#include "shared/rtf_pictures.h"

namespace pvx::rtf {
namespace {

constexpr int32_t kNotGiven = -1;
// A PictureHeader value is a 16-bit word; a larger size is held at the largest it carries.
constexpr int32_t kLargestSize = 0xFFFF;

// The formats RTF named after the table of control words was closed, by their words.
struct FormatWord {
    const char* word;
    int kind;
};
constexpr FormatWord kFormatWords[] = {
    {"pngblip", kPngFilter},
    {"jpegblip", kJpegFilter},
    {"dibitmap", kBitmapFilter},
    {"emfblip", kPictureUnknown},  // no graphics filter of its own: recognised by its bytes
};

struct PictureHeaderValues {
    std::optional<int> kind;  // none: a format the reader does not take, and the picture drops
    int32_t width = kNotGiven;
    int32_t height = kNotGiven;
    int32_t goal_width = kNotGiven;
    int32_t goal_height = kNotGiven;
    int32_t scale_x = kNotGiven;
    int32_t scale_y = kNotGiven;
};

// Control words are compared as the keyword table compares them, without regard to case.
bool SameWord(std::string_view word, std::string_view letters) {
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return word.size() == letters.size() &&
           std::equal(word.begin(), word.end(), letters.begin(),
                      [&](char a, char b) { return fold(a) == fold(b); });
}

std::optional<int> FormatOfWord(const ControlWordArea& word) {
    if (word.overlong) return std::nullopt;
    std::string_view letters(word.letters, static_cast<size_t>(word.length));
    for (const FormatWord& f : kFormatWords) {
        if (SameWord(f.word, letters)) return f.kind;
    }
    return std::nullopt;
}

void SkipNestedGroup() {
    SkipGroupContent();
    InByte();  // its closing brace, given back by the skip
}

// Control words up to the data. Groups among them ({\*\picprop ...}, {\*\blipuid ...}) are
// passed over, and \bin ends the header: its raw bytes follow at once and may begin with any
// byte, a backslash or a brace included.
void ReadPictureHeader(RtfReader& r, PictureHeaderValues& h) {
    for (;;) {
        int c = NextRtfByte();
        if (c == '{') {
            SkipNestedGroup();
            continue;
        }
        if (c != '\\') {
            if (c != -1) UnreadByte(c);
            return;
        }
        switch (ReadKeywordId(r)) {
            case kw::kWmetafile:
                if (ReadRtfNumber() != -1) h.kind = kPictureMetafile;
                break;
            case kw::kPicw:
                h.width = ReadTwips();
                break;
            case kw::kPich:
                h.height = ReadTwips();
                break;
            case kw::kPicwGoal:
                h.goal_width = ReadTwips();
                break;
            case kw::kPichGoal:
                h.goal_height = ReadTwips();
                break;
            case kw::kPicscalex:
                h.scale_x = ReadRtfNumber();
                break;
            case kw::kPicscaley:
                h.scale_y = ReadRtfNumber();
                break;
            case kw::kMacpict:
                h.kind = kPictureMacintosh;
                SkipRtfDelimiter();
                break;
            case kw::kBin:
                StartBinaryRun(r, ReadRtfNumberLoose());
                return;
            default: {
                if (std::optional<int> kind = FormatOfWord(r.word)) h.kind = kind;
                int next = DropParameterDigits();
                if (next == '\\' || next == '{' || next == '}') UnreadByte(next);
                break;
            }
        }
    }
}

int32_t Scaled(int32_t size, int32_t percent) {
    if (size == kNotGiven) return kNotGiven;
    int64_t scaled = int64_t{size} * percent / 100;
    return static_cast<int32_t>(std::clamp<int64_t>(scaled, -kTwipsLimit, kTwipsLimit));
}

int32_t Points(int32_t size) {
    return size == kNotGiven ? kNotGiven : size * 20;
}

void SettleSizes(const RtfReader& r, PictureHeaderValues& h) {
    if (h.goal_width == kNotGiven) h.goal_width = h.width;
    if (h.goal_height == kNotGiven) h.goal_height = h.height;
    if (h.kind == kPictureMacintosh) {
        h.width = Points(h.width);
        h.height = Points(h.height);
        if (r.input_level < 2) {
            h.goal_width = Points(h.goal_width);
            h.goal_height = Points(h.goal_height);
        }
    }
    bool scaled = h.scale_x != kNotGiven || h.scale_y != kNotGiven;
    if (!scaled) {
        if (h.goal_width != kNotGiven && h.goal_height != kNotGiven) {
            h.width = h.goal_width;
            h.height = h.goal_height;
        }
        return;
    }
    if (h.scale_x > 0) h.width = Scaled(h.goal_width, h.scale_x);
    if (h.scale_y > 0) h.height = Scaled(h.goal_height, h.scale_y);
}

int32_t HeaderValue(int32_t size) {
    return std::clamp(size, 0, kLargestSize);
}

PictureInfo InfoOf(int kind, int id, const PictureHeaderValues& h) {
    PictureInfo info;
    info.kind = kind;
    info.id = id;
    info.width = HeaderValue(h.width);
    info.height = HeaderValue(h.height);
    info.goal_width = HeaderValue(h.goal_width);
    info.goal_height = HeaderValue(h.goal_height);
    return info;
}

// The picture's records from its data. The data is read in whole first: a picture too large
// for the intermediate format is left out before any of it is written.
void EmitData(RtfReader& r, PictureInfo& info) {
    bool too_large = false;
    int queue = SpoolPictureData(r, too_large);
    if (too_large) return;
    if (queue < 0) {
        EmitPicture(info, PictureByteSource(r), 1);
        return;
    }
    EmitPicture(
        info, [queue] { return QueueGet(queue); }, 1);
    QueueFree(queue);
}

void EmitMacintoshPicture(RtfReader& r, PictureHeaderValues& h) {
    if (r.chars.annotation_mode) {
        while (ReadPictureByte(r) >= 0) {
        }
        return;
    }
    if (h.goal_width <= 0) h.goal_width = h.width;
    if (h.goal_height <= 0) h.goal_height = h.height;
    PictureInfo info = InfoOf(kPictureMacintosh, 1, h);
    EmitData(r, info);
}

void EmitOtherPicture(RtfReader& r, int kind, const PictureHeaderValues& h) {
    if (!r.frame.open && h.height > 0) AddHeaderFooterHeight(r, h.height);
    PictureInfo info = InfoOf(kind, 0, h);
    EmitData(r, info);
}

}  // namespace

int ReadPicture(RtfReader& r, int, int) {
    r.pictures.binary = false;
    r.pictures.binary_left = 0;
    SkipRtfDelimiter();
    PictureHeaderValues h;
    ReadPictureHeader(r, h);
    SettleSizes(r, h);
    FlushIfPending(r);
    if (h.kind == kPictureMacintosh) {
        EmitMacintoshPicture(r, h);
    } else if (h.kind) {
        EmitOtherPicture(r, *h.kind, h);
    }
    // Whatever the picture routines left of the data, and anything behind it, up to the
    // group's closing brace.
    SkipUndeliveredBinary(r);
    SkipGroupContent();
    return 0;
}

}  // namespace pvx::rtf
