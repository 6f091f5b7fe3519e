/*
 * Takes pictures from the intermediate input into the Word file in two stages. While the text is
 * read, a header code leaves format and sizes in the writer state; the data code then queues the
 * metafile bytes, puts a special character into the text and keeps an encoded header. Later
 * WritePictureData writes each header with its bytes from the queue and notes where it landed,
 * which PictureDataPosition looks up by picture number. The queue must be opened before the first
 * picture and closed only after the data is written. A picture_format of -1 means that no picture
 * is pending.
 */
#include "writer/pictures.h"

#include <string>

#include "pvx/byte_order.h"
#include "pvx/catalogue.h"
#include "pvx/options.h"
#include "pvx/pictures.h"
#include "pvx/queue.h"
#include "pvx/records.h"
#include "pvx/siblings.h"
#include "word6_shared.h"
#include "writer/document_stream.h"
#include "writer/text_driver.h"
#include "writer/writer_main.h"
#include "writer/writer_state.h"

namespace word6::writer {
namespace {

namespace c = pvx::codes;

constexpr int32_t kPictureQueue = 10240;
constexpr int kDescriptorSize = 58;
constexpr int32_t kUnknownFormat = 699;
constexpr int32_t kDefaultGoal = 1440;
constexpr int kPictureCharacter = 1;
constexpr int32_t kSingleSpacing = 240;
constexpr int16_t kMetafileMapping = 8;  // MM_ANISOTROPIC

// The count grows with each byte queued; EncodePictureHeader later takes the data length from it.
void AppendPictureByte(int byte) {
    WriterState& w = W();
    if (pvx::QueuePut(byte, w.picture_queue) != 0) Word6ExportAbort(8);
    ++w.picture_count;
}

// The length at offset 0 includes the 58 header bytes. Scales are in thousandths of the goal size:
// width 2880 with goal 1440 gives 2000. A goal of 0 becomes 1440, which also keeps the divisions
// from dividing by zero. Fields not set here stay 0.
std::string EncodePictureHeader(const WriterState& w) {
    uint8_t d[kDescriptorSize] = {};
    const int32_t goal_width = w.picture_goal_width == 0 ? kDefaultGoal : w.picture_goal_width;
    const int32_t goal_height = w.picture_goal_height == 0 ? kDefaultGoal : w.picture_goal_height;
    pvx::PutInt32(w.picture_count + kDescriptorSize, d + 0, 0);
    pvx::PutInt16(kDescriptorSize, d + 4, 0);
    pvx::PutInt16(kMetafileMapping, d + 6, 0);
    pvx::PutInt16(goal_width & 0xFFFF, d + 28, 0);
    pvx::PutInt16(goal_height & 0xFFFF, d + 30, 0);
    const int64_t mx = DivideRounded(static_cast<int64_t>(w.picture_width) * 1000, goal_width);
    const int64_t my = DivideRounded(static_cast<int64_t>(w.picture_height) * 1000, goal_height);
    pvx::PutInt16(static_cast<int32_t>(mx & 0xFFFF), d + 32, 0);
    pvx::PutInt16(static_cast<int32_t>(my & 0xFFFF), d + 34, 0);
    return {reinterpret_cast<const char*>(d), sizeof d};
}

void PictureHeader() {
    WriterState& w = W();
    const int format = pvx::ParamDecRead();
    // With -1 stored, the PictureData code that follows returns at once and no character enters
    // the text.
    if (format == kUnknownFormat) {
        w.picture_format = -1;
        return;
    }
    w.picture_format = format;
    // Parameters are read in sequence, so these three must be taken to reach the sizes.
    for (int i = 0; i < 3; ++i)
        pvx::ParamDecRead();
    w.picture_width = pvx::ParamDecRead();
    w.picture_height = pvx::ParamDecRead();
    w.picture_goal_width = pvx::ParamDecRead();
    w.picture_goal_height = pvx::ParamDecRead();
    // A goal of -1 takes the picture's own size: a width of 2000 is then written with scale 1000,
    // unscaled.
    if (w.picture_goal_width == -1) w.picture_goal_width = w.picture_width;
    if (w.picture_goal_height == -1) w.picture_goal_height = w.picture_height;
}

// The picture's bytes into the queue: a metafile's as they stand, any other kind through the
// graphics filter that makes a metafile (a Macintosh picture for the Macintosh variant).
bool CollectData() {
    WriterState& w = W();
    w.picture_count = 0;
    if (w.picture_format == pvx::kPictureMetafile) {
        pvx::ParamDecReadOpt();
        for (int b = pvx::ParamHexRead2(); b >= 0; b = pvx::ParamHexRead2())
            AppendPictureByte(b);
        return true;
    }
    pvx::PictureInfo info;
    info.kind =
        pvx::Options().version_code == "0M" ? pvx::kPictureMacintosh : pvx::kPictureMetafile;
    info.id = 1;
    // Cleared first, so that sizes reported for an earlier picture are not taken for this one.
    pvx::ClearReportedSizes();
    if (pvx::ExportPictureViaSibling(info, AppendPictureByte) != 0) return false;
    const pvx::ReportedSizes sizes = pvx::ReportedSizesGet();
    // Used only when both are reported. The height comes first, and the goals are set alike, so
    // the scale becomes 1000.
    if (sizes.first != 0 && sizes.second != 0) {
        w.picture_height = w.picture_goal_height = sizes.first;
        w.picture_width = w.picture_goal_width = sizes.second;
    }
    return true;
}

void PictureData() {
    WriterState& w = W();
    if (w.picture_format == -1) return;
    if (!CollectData()) {
        // Not converted: the picture leaves nothing behind, its bytes none either.
        w.picture_format = -1;
        w.picture_count = 0;
        return;
    }
    // Replaces any line spacing or height pending for the paragraph that holds the picture.
    w.para_pending.line.Set(kSingleSpacing);
    w.picture_line_spacing = true;
    // Must run before char_written is copied, so that the copy has the settled properties.
    SettleCharacterRun();
    CharacterProperties props = w.char_written;
    // Character 1 with the special property is Word's mark for a picture; the number set next
    // leads from it to the data.
    props.special = 1;
    props.picture.Set(w.picture_number);
    w.inside_paragraph = 1;
    AddMarkedCharacter(kPictureCharacter, props);
    // Encoded before picture_count is reset below, since the header's length comes from it.
    w.picture_headers.push_back(EncodePictureHeader(w));
    // Holds the place until WritePictureData fills it in; headers and offsets must keep the same
    // indexes.
    w.picture_offsets.push_back(0);
    w.picture_count = 0;
    ++w.picture_number;
    w.picture_format = -1;
    w.fib.has_pictures = 1;
}

}  // namespace

void OpenPictureQueue() {
    WriterState& w = W();
    w.picture_queue = pvx::QueueNew(kPictureQueue);
    if (w.picture_queue < 0) Word6ExportAbort(8);
}

void HandlePictureCode(int code) {
    if (code == c::PictureHeader) PictureHeader();
    if (code == c::PictureData) PictureData();
}

void WritePictureData() {
    WriterState& w = W();
    for (size_t i = 0; i < w.picture_headers.size(); ++i) {
        const std::string& header = w.picture_headers[i];
        // The length is read back from the header: 10058 leaves 10000 bytes, copied as 4096, 4096
        // and 1808.
        const int32_t lcb =
            static_cast<int32_t>(pvx::GetInt32(reinterpret_cast<const uint8_t*>(header.data()), 0));
        // Taken before the header is written, so the offset points at the header and not at the
        // data.
        w.picture_offsets[i] = StreamTell();
        StreamWrite(header);
        uint8_t block[4096];
        for (int32_t left = lcb - kDescriptorSize; left > 0;) {
            const int32_t want = left < static_cast<int32_t>(sizeof block) ? left : sizeof block;
            const int32_t n = pvx::QueueGetBytes(w.picture_queue, block, want);
            // Without this an exhausted queue would leave the count unchanged and the loop would
            // not end.
            if (n <= 0) break;
            StreamWrite(block, n);
            left -= n;
        }
    }
}

// Gives -1 for a number outside the stored pictures. Before WritePictureData has run, a known
// number still gives the placeholder 0.
int32_t PictureDataPosition(int32_t number) {
    const WriterState& w = W();
    const int64_t i = static_cast<int64_t>(number) - kFirstPictureNumber;
    if (i < 0 || i >= static_cast<int64_t>(w.picture_offsets.size())) return -1;
    return w.picture_offsets[static_cast<size_t>(i)];
}

// The handle is set to -1, so a second call frees nothing.
void ClosePictureQueue() {
    WriterState& w = W();
    if (w.picture_queue >= 0) pvx::QueueFree(w.picture_queue);
    w.picture_queue = -1;
}

}  // namespace word6::writer
