// Frames, pictures, picture files and OLE objects as boxes: a box function in the document
// area naming a box style, a content packet and a caption.
#include <algorithm>
#include <string>
#include <vector>

#include "pvx/catalogue.h"
#include "pvx/exit_code.h"
#include "pvx/files.h"
#include "pvx/ole.h"
#include "pvx/options.h"
#include "pvx/pictures.h"
#include "pvx/queue.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "pvx/warnings.h"
#include "shared/output_blocks.h"
#include "shared/wp6_file.h"
#include "writer/box_function.h"
#include "writer/dispatch.h"
#include "writer/handlers.h"
#include "writer/output.h"
#include "writer/packets.h"
#include "writer/prefix.h"
#include "writer/subdocuments.h"
#include "writer/writer_run.h"

namespace pvx::wp6::writer {

namespace {

constexpr int kQueueSize = 1024;
constexpr size_t kCaptionMax = 255;
constexpr size_t kFileNameMax = 255;
constexpr char kNestedFrame[] = "a frame inside a frame was written into the outer frame";
constexpr char kTooManyBoxes[] = "a document with more than 249 boxes lost pictures after them";
constexpr char kObjectMarker[] = "WPWin 6.0/OLE 1.0 Prefix Information Marker";

int NewQueue() {
    const int q = QueueCreate(kQueueSize);
    // Running out of queues ends the run here, so callers use the result unchecked.
    if (q < 0) ExitWp6Writer(kExitNoMemory);
    return q;
}

void BoxDefaults(int kind, int32_t width, int32_t height, int32_t x, int32_t y) {
    // The whole description is replaced, so file or object marks set for an earlier box do not
    // carry over.
    FrameDescription d;
    d.kind = kind;
    d.width = width;
    d.height = height;
    d.x = x;
    d.y = y;
    W().frame = d;
}

int PictureQueueGet() {
    return QueueGet(W().picture_queue);
}

void PictureQueueUnget(int byte) {
    QueueUnget(byte, W().picture_queue);
}

// Keeps the record whose code was read in the picture queue, for the frame's end.
void KeepRecord(int code) {
    // The code has already been consumed, so the record's opening is rebuilt from it before the
    // parameters are copied. This has to run before any parameter is read, or the kept record
    // would lack it.
    const int q = W().picture_queue;
    QueuePut(kEsc, q);
    QueuePut(kGs, q);
    for (int i = 0; i < 3; ++i)
        QueuePut(CodeLetter(code, i), q);
    for (;;) {
        const int b = InByte();
        if (b == -1 || b == kRs) break;
        QueuePut(b, q);
    }
    // The terminator is added even when the input ended early, so the replay always meets a closed
    // record.
    QueuePut(kRs, q);
}

bool KeepingPictures() {
    const Run& w = W();
    // During the replay this is false, so the handlers turn the kept records into boxes instead of
    // queueing them again.
    return w.frame_open && !w.replay;
}

// One more box outside a frame; false from the 250th, which is dropped.
bool CountBox() {
    Run& w = W();
    // The count keeps rising past the limit, so each further box is refused too.
    if (++w.box_count > kBoxLimit) {
        NoteWarning(kExitWarningPartial, kTooManyBoxes);
        return false;
    }
    return true;
}

void EndFrame() {
    Run& w = W();
    int32_t bytes = 0;
    // Headers, notes and comments begun inside the frame end with it.
    CloseDiversionsDeeperThan(w.frame_depth);
    if (w.box_queue >= 0) {
        // This works only while the frame's own diversion is innermost, which is why deeper ones
        // are closed first.
        PopOutputBlock(w.box_queue, &bytes);
        const int32_t pictures = w.picture_queue >= 0 ? QueueLength(w.picture_queue) : 0;
        // A frame that holds pictures but no text gets no text box, while an entirely empty frame
        // still gets one. Whichever box is built first takes the caption, because BuildBox clears
        // it.
        if (w.box_pending && (pictures == 0 || bytes > 0)) BuildBox(0, w.box_queue);
        QueueFree(w.box_queue);
        w.box_queue = -1;
    }
    w.frame_open = false;
    if (w.picture_queue >= 0 && QueueLength(w.picture_queue) > 0) {
        w.replay = true;
        // The writer loop now reads the kept records as its input, and the boxes it makes go to
        // the output that surrounded the frame.
        InputFromCallbackPair(PictureQueueGet, PictureQueueUnget);
        Wp6WriterLoop();
        InputFromFile();
        w.input_ended = false;  // the end seen was the kept records'
    }
    if (w.picture_queue >= 0) QueueFree(w.picture_queue);
    w.picture_queue = -1;
    w.replay = false;
    w.caption.clear();
    // Restoring waits until the frame's boxes are built, because their position blocks look at the
    // saved state.
    RestoreWriterState();
    // Cleared only after the replay: until then it tells the picture handlers to use the frame's
    // placement and not to count another box.
    w.box_pending = false;
}

}  // namespace

void HandleFrameBegin(int /*code*/) {
    Run& w = W();
    if (w.frame_open) {
        // The inner frame's text and pictures stay in the outer box.
        ++w.nested_frames;
        NoteWarning(kExitWarningPartial, kNestedFrame);
        CodeSkip();
        return;
    }
    // A frame past the limit opens no box. Its text runs on in the surrounding output, and its end
    // record is ignored because no frame is open.
    if (++w.box_count > kBoxLimit) {
        CodeSkip();
        return;
    }
    // Saved before the frame's contents can change the formatting; EndFrame restores it.
    SaveWriterState();
    FrameDescription d;
    // Parameters are read strictly in record order, so values that are not stored must still be
    // read to keep the later ones in step.
    ReadDec();  // the frame kind
    d.anchor = ReadDec();
    d.vertical = ReadDec();
    d.horizontal = ReadDec();
    d.reference = ReadDec();
    d.wrap = ReadDec();
    // Negative sizes become 0, which the position block treats as no size given.
    d.width = std::max(ReadDec(), 0);
    d.height = std::max(ReadDec(), 0);
    d.x = ReadDec();
    d.y = ReadDec();
    for (int32_t& b : d.borders)
        b = std::max(ReadDec(), 0);
    d.border_word = std::max(ReadHex(), 0);
    d.fill = std::clamp(ReadDec(), 0, 100);
    ReadDec();
    w.caption = ReadTextParam(kCaptionMax);
    ReadDec();
    // Spacings are not raised to 0, since a negative value tells the border block to use its
    // default.
    for (int32_t& s : d.spacing)
        s = ReadOptionalDec();
    SkipToCodeEnd();
    w.frame = d;
    w.box_pending = true;
    w.frame_open = true;
    w.nested_frames = 0;
    w.box_queue = NewQueue();
    if (PushOutputBlock(w.box_queue) != 0) ExitWp6Writer(kExitNoMemory);
    // Taken after the push, so the depth includes the frame's own diversion and EndFrame closes
    // only what was opened inside it.
    w.frame_depth = OutputBlockDepth();
    if (w.picture_queue < 0) w.picture_queue = NewQueue();
    w.replay = false;
}

void HandleFrameEnd(int /*code*/) {
    Run& w = W();
    SkipToCodeEnd();
    // Ends match the innermost begin: with two frames nested in the open one, the first two ends
    // only lower the count and the third closes the box.
    if (w.nested_frames > 0) {
        --w.nested_frames;
        return;
    }
    if (!w.frame_open) return;  // a stray end, or a frame written in line
    EndFrame();
}

void EndOpenFrames() {
    Run& w = W();
    // Nested frames never opened a box, so their missing ends can simply be forgotten.
    w.nested_frames = 0;
    while (w.frame_open)
        EndFrame();
}

void HandlePicture(int code) {
    Run& w = W();
    // The header record and the picture record are both kept, in their order, so the replay sees
    // the same sequence.
    if (KeepingPictures()) {
        KeepRecord(code);
        return;
    }
    if (code == codes::PictureHeader) {
        int v[8];
        for (int& value : v)
            value = ReadDec();
        SkipToCodeEnd();
        w.picture.width = v[4];
        w.picture.height = v[5];
        // Outside a frame the picture is a box of its own, placed by its header. Otherwise it
        // fills only the sizes the frame left at 0: a frame of 0 by 2880 with a picture of 1440 by
        // 720 becomes 1440 by 2880.
        if (!w.box_pending) {
            w.drop_picture = !CountBox();
            if (!w.drop_picture) BoxDefaults(2, std::max(v[4], 0), std::max(v[5], 0), v[2], v[3]);
        } else {
            if (w.frame.width == 0) w.frame.width = std::max(v[4], 0);
            if (w.frame.height == 0) w.frame.height = std::max(v[5], 0);
        }
        return;
    }
    // The decision made at the header also covers the picture record that follows it.
    if (w.drop_picture) {
        SkipToCodeEnd();
        return;
    }
    const int q = NewQueue();
    // The export writes through OutByte, so this diversion is what gathers the picture in the
    // queue.
    if (PushOutputBlock(q) != 0) ExitWp6Writer(kExitNoMemory);
    PictureInfo info;
    info.kind = kWordPerfect2Filter;
    info.id = 0;
    info.width = w.picture.width;
    info.height = w.picture.height;
    const int result = ExportPictureViaSibling(info, [](int byte) { OutByte(byte); });
    int32_t bytes = 0;
    // The diversion must end before BuildBox, or the box function would be written into the
    // picture's own queue.
    PopOutputBlock(q, &bytes);
    // A failed export leaves no box behind; the queue is freed either way.
    if (result == 0) BuildBox(2, q);
    QueueFree(q);
    SkipToCodeEnd();
}

void HandlePictureFile(int /*code*/) {
    Run& w = W();
    const std::string name = ReadTextParam(kFileNameMax);
    CodeSkip();
    if (name.empty()) return;
    std::string path;
    if (OutputFilePath(w.document_name.c_str(), name.c_str(), path) != 0 || path.empty()) return;
    if (path.size() > 511) path.resize(511);
    Bytes b;
    b.Chars(path).U16(0);
    const int index = AddWp6Packet(6, packet::kGraphics, 2, b);
    // Without a frame to supply placement, the box is one inch square and one inch in from each
    // origin.
    if (!w.box_pending) BoxDefaults(2, 1440, 1440, 1440, 1440);
    w.frame.file_reference = true;
    w.frame.file_index = index;
    // No queue is needed, because the content is the packet holding the path.
    BuildBox(2, -1);
}

void HandleEmbeddedObject(int code) {
    Run& w = W();
    // Only the low three bits choose the treatment, so an option value of 9 acts as 1. Mode 1
    // writes an object box, 2 converts the native data, 4 converts the presentation, and other
    // values drop the object.
    const int mode = Options().o_byte & 7;
    if (mode != 1 && mode != 2 && mode != 4) {
        CodeSkip();
        return;
    }
    if (mode == 1 && KeepingPictures()) {
        // Kept with the frame's pictures: the text box and the object box are both written.
        KeepRecord(code);
        return;
    }
    OlePlacement placement;
    OleObjectPtr object = OleObjectReadHex(placement);
    CodeSkip();
    if (!object) return;
    if (mode == 1) {
        // An object replayed from a frame uses the box already counted at the frame's begin.
        if (!w.box_pending && !CountBox()) return;
        Bytes presentation;
        OlePresentationWrite(object.get(), [&](int byte) { presentation.U8(byte); });
        // The presentation and binary packets are added before the graphics packet, which refers
        // to both by index.
        const int p = AddWp6Packet(0, packet::kObjectData, 1, presentation);
        Bytes binary;
        for (const char* c = kObjectMarker; *c != '\0'; ++c)
            binary.U8(*c);
        for (int v : {0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00})
            binary.U8(v);
        OleObjectWriteBinary(*object, [&](int byte) { binary.U8(byte); });
        const int n = AddWp6Packet(0, packet::kObjectData2, 1, binary);
        if (!w.box_pending) BoxDefaults(2, 1440, 1440, placement.values[3], placement.values[4]);
        Bytes graphics;
        graphics.U16(2).U16(p).U16(n).U16(1).U16(0xA000).Chars("OLE Generated Object").U16(0);
        w.frame.object = true;
        w.frame.object_index = AddWp6Packet(1, packet::kGraphics, 1, graphics);
        BuildBox(2, -1);
        // The frame's placement is used up, so a later kept picture is counted and placed as a box
        // of its own.
        w.box_pending = false;
        return;
    }
    // Converted: the object's codes are read next, as if they stood in the stream.
    std::vector<uint8_t> converted;
    auto put = [&](int byte) { converted.push_back(static_cast<uint8_t>(byte)); };
    if (mode == 2) {
        OleObjectConvertNative(*object, put);
    } else {
        OleObjectConvertPresentation(*object, put);
    }
    // Bytes are pushed back last one first, so that they are read in their proper order: A, B, C
    // go back as C, B, A. This is why the conversion is collected in full beforehand.
    for (auto it = converted.rbegin(); it != converted.rend(); ++it)
        UnreadByte(*it);
}

}  // namespace pvx::wp6::writer
