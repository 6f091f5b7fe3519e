// Embedded objects: an "\object" group with the object's class, its OLE 1.0 binary form and
// a result, or the result alone, by the object mode of the run's options. The result is what
// the object's presentation (or native data) converts into: intermediate records, which the
// writer itself turns into RTF, inside the object's group.
#include <cstdint>

#include "pvx/ole.h"
#include "pvx/options.h"
#include "pvx/queue.h"
#include "pvx/records.h"
#include "shared/rtf_keywords.h"
#include "shared/rtf_redirect.h"
#include "writer/handlers.h"
#include "writer/paragraph_props.h"
#include "writer/pictures.h"
#include "writer/rtf_output.h"
#include "writer/writer_main.h"
#include "writer/writer_state.h"

namespace pvx {
namespace {

constexpr uint8_t kKeepObjects = 1;
constexpr uint8_t kConvertNative = 2;
constexpr uint8_t kConvertPresentation = 4;
constexpr int32_t kResultQueueInGroup = 2048;
constexpr int32_t kResultQueueAlone = 4096;

int QueuePresentationByte(int queue, int byte) {
    QueuePut(byte, queue);
    return byte;
}

// The records the object's data converts into, written as RTF. Without a queue, or with
// the input redirections all in use (objects inside the results of objects), there is none.
void WriteObjectResult(const OleObject& tree, bool native, int32_t queue_size) {
    int queue = QueueNew(queue_size);
    if (queue < 0) return;
    ByteSink put = [queue](int byte) { QueuePresentationByte(queue, byte); };
    if (native) {
        OleObjectConvertNative(tree, put);
    } else {
        OleObjectConvertPresentation(tree, put);
    }
    if (PushInputRedirect(queue) != -1) {
        RtfTextLoop();
        PopInputRedirect();
    }
    QueueFree(queue);
}

void WriteObjectGroup(RtfWriterState& w, const OleObject& tree, const OlePlacement& placement) {
    WritePendingParagraph();
    if (OleObjectIsLinked(&tree) == 1) {
        OutRtfString("{\\object\\objautlink\\rsltmerge\\rsltrtf");
    } else {
        const int32_t width = placement.values[1];
        const int32_t height = placement.values[2];
        OutRtfString("{\\object\\objemb\\rsltmerge\\objsetsize");
        WriteKeyword(kw::kObjw, width);
        WriteKeyword(kw::kObjh, height);
        if (width > 0) w.pictures.object_width = width;
        if (height > 0) w.pictures.object_height = height;
    }
    OutRtfString("{\\*\\objclass ");
    const char* class_name = OleObjectClassName(&tree);
    WriteEscapedText(class_name != nullptr ? class_name : "");
    OutRtfString("}{\\*\\objdata ");
    OleObjectWriteBinary(tree, [](int byte) { OutHexByte(byte); });
    OutRtfString("}{\\result ");
    WriteObjectResult(tree, false, kResultQueueInGroup);
    OutRtfString("}}");
    ++w.doc.line_width;
}

}  // namespace

int EmbeddedObjectWriter(int, int) {
    RtfWriterState& w = Writer();
    RtfPictureState& p = w.pictures;
    p.object_width = -1;
    p.object_height = -1;
    const uint8_t mode = Options().o_byte;
    if (mode != kKeepObjects && mode != kConvertNative && mode != kConvertPresentation) {
        return CodeSkip();
    }
    OlePlacement placement;
    OleObjectPtr tree = OleObjectReadHex(placement);
    // The object is read whole; the rest of its record goes before its result is written
    // from a queue of its own.
    CodeSkip();
    if (tree == nullptr) return 0;
    if (mode == kKeepObjects) {
        WriteObjectGroup(w, *tree, placement);
    } else {
        WriteObjectResult(*tree, mode == kConvertNative, kResultQueueAlone);
    }
    OleObjectFree(tree);
    // The size was the object's own: a picture after the object takes its own again.
    p.object_width = -1;
    p.object_height = -1;
    return 0;
}

}  // namespace pvx
