// What a box's packets hold: a text box's text, and the graphics and embedded objects of its
// graphics list.
#include <memory>
#include <vector>

#include "pvx/byte_callbacks.h"
#include "pvx/ole.h"
#include "pvx/options.h"
#include "pvx/pictures.h"
#include "pvx/queue.h"
#include "pvx/stream.h"
#include "reader/boxes.h"
#include "reader/fonts.h"
#include "reader/function_record.h"
#include "reader/packet_stream.h"
#include "reader/text_loop.h"
#include "shared/output_blocks.h"
#include "shared/wp6_file.h"

namespace pvx::wp6 {
namespace {

constexpr uint8_t kTextBoxText = 0x02;
// A picture's data passes through two queues, its own and its converted form; both spill
// by turns, and every turn reopens a spill file: blocks of 64 KB keep those turns few.
constexpr int32_t kContentQueueSize = 64 << 10;
constexpr int32_t kConvertedQueueSize = 64 << 10;
// These three are the values of the o_byte option under which ConvertOlePacket converts an object.
constexpr int kKeepObject = 1;
constexpr int kConvertNative = 2;
constexpr int kConvertPresentation = 4;

void AppendQueue(int from, int to) {
    for (int b = QueueGet(from); b != -1; b = QueueGet(from))
        QueuePut(b, to);
}

// OutByte writes to the output block in force, so the caller decides by PushOutputBlock where the
// bytes land.
void CopyQueueOut(int queue) {
    for (int b = QueueGet(queue); b != -1; b = QueueGet(queue))
        OutByte(b);
}

}  // namespace

// The text is converted from a reset character state, and the reader's whole state is put back
// afterwards, so nothing the box text sets reaches the text around it.
void ConvertTextBoxPacket(Wp6Reader& r, uint8_t flags) {
    if ((flags & kTextBoxText) == 0) return;
    const int32_t n = ReadWp6Int16();
    const int64_t header = ReadWp6Int32();
    if (n == -1 || header == -1) return;
    SkipWp6Bytes(4 * int64_t{n});
    // The header length counts from the packet's start, so the 6 bytes of the two fields just read
    // and the 4 * n bytes just skipped come off. With n = 3 and a header of 30, 12 bytes are
    // skipped above and 12 here, and the text begins at offset 30.
    SkipWp6Bytes(header - 6 - 4 * int64_t{n});
    auto saved = std::make_unique<DocumentState>(r.state);
    ResetCharacterState(r, r.state);
    Wp6SubdocumentText(r);
    // This has to come before the state is restored, while the state still describes the box text.
    CloseLineAlignment(r);
    r.state = *saved;
}

// Without a list the packet holds just the picture's name. With one, the packets it names are
// gathered first and converted only after the name is read, because the name stands behind the IDs
// in the same stream.
int ReadGraphicsListPacket(Wp6Reader& r, BoxState& box, bool list) {
    std::vector<Wp6QueuedPacket> items;
    bool holds_object = false;
    if (list) {
        const int32_t n = ReadWp6Int16();
        for (int32_t i = 0; i < n; ++i) {
            const int32_t id = ReadWp6Int16();
            if (id == -1) break;
            if (const Wp6QueuedPacket* p = FindQueuedPacket(r, id)) {
                items.push_back(*p);
                if (p->type == packet::kObjectData2) holds_object = true;
            }
        }
        const int32_t more = ReadWp6Int16();
        if (more > 0) SkipWp6Bytes(2 * int64_t{more});
    }
    box.picture_name = ReadWp6String(kPictureNameMax);
    if (!list) return 0;
    // An embedded object makes the name unused, and the first listed packet is left out whatever
    // its type: a list of a graphic and then an object converts the object alone.
    if (holds_object) {
        box.picture_name.clear();
        if (!items.empty()) items.erase(items.begin());
    }
    for (const Wp6QueuedPacket& item : items) {
        int converted = -1;
        if (item.type == packet::kObjectData)
            converted = ConvertGraphicsPacket(r, box, item);
        else if (item.type == packet::kObjectData2)
            converted = ConvertOlePacket(r, box, item);
        if (converted == -1) continue;
        // Only what was converted makes a content queue: without one the image step still
        // has the picture file name to go by.
        if (box.content_queue == -1) box.content_queue = QueueNew(kContentQueueSize);
        if (box.content_queue == -1) {
            QueueFree(converted);
            return -1;
        }
        // Results are joined in list order. The converted queue is this function's to free, while
        // content_queue stays with the box until WriteImage or CurrentBox frees it.
        AppendQueue(converted, box.content_queue);
        QueueFree(converted);
    }
    return 0;
}

// Returns a new queue of finished picture records that the caller must free, or -1.
int ConvertGraphicsPacket(Wp6Reader& r, const BoxState& box, const Wp6QueuedPacket& packet) {
    const int queue = QueueNew(kContentQueueSize);
    if (queue == -1) return -1;
    PacketScope scope(r, packet.offset, packet.size);
    // The block is pushed only if the scope opened, so this error exit has no block to pop.
    if (!scope.open() || PushOutputBlock(queue) != 0) {
        QueueFree(queue);
        return -1;
    }
    PictureInfo info;
    info.kind = kPictureUnknown;
    info.width = box.width;
    info.height = box.height;
    info.goal_width = box.width;
    info.goal_height = box.height;
    EmitPicture(info, InByteSource, 1);
    PopOutputBlock(queue, nullptr);
    return queue;
}

// Returns a queue the caller must free, or -1 when the option is none of the three known values,
// the packet ends early or the object can't be read.
int ConvertOlePacket(Wp6Reader& r, const BoxState& box, const Wp6QueuedPacket& packet) {
    const int option = Options().o_byte;
    if (option != kKeepObject && option != kConvertNative && option != kConvertPresentation)
        return -1;
    PacketScope scope(r, packet.offset, packet.size);
    if (!scope.open()) return -1;
    // A marker text and its NUL, then a prefix of the object's own.
    for (;;) {
        const int b = InByte();
        if (b == -1) return -1;
        if (b == 0) break;
    }
    ReadWp6Int32();
    const int32_t v = ReadWp6Int16();
    // A positive value announces 14 more bytes, one 16-bit and three 32-bit fields, which must be
    // passed to reach the object.
    if (v > 0) SkipWp6Bytes(2 + 3 * 4);
    const int queue = QueueNew(kContentQueueSize);
    if (queue == -1) return -1;
    // The number of bytes left is taken after the prefix has been read, so it bounds the object to
    // the rest of this packet.
    OleObjectPtr object =
        OleObjectReadBinary(InByteSource, static_cast<uint64_t>(PacketStreamLeft(r)));
    if (!object) {
        QueueFree(queue);
        return -1;
    }
    if (PushOutputBlock(queue) != 0) {
        OleObjectFree(object);
        QueueFree(queue);
        return -1;
    }
    OlePlacement placement;
    placement.values = {8, box.width, box.height, box.width, box.height, 1000, 1000, 0, 0};
    if (option == kKeepObject) {
        OleObjectWriteCode(*object, placement, OutByteSink);
    } else if (const int converted = QueueNew(kConvertedQueueSize); converted != -1) {
        // This sink bypasses the output block and fills the second queue; CopyQueueOut then sends
        // the result through OutByte into the first one.
        const ByteSink into = [converted](int b) { QueuePut(b, converted); };
        if (option == kConvertNative)
            OleObjectConvertNative(*object, into);
        else
            OleObjectConvertPresentationAt(*object, placement, into);
        CopyQueueOut(converted);
        QueueFree(converted);
    }
    // Popped before the return, so that what the caller writes next no longer goes into this
    // queue.
    PopOutputBlock(queue, nullptr);
    OleObjectFree(object);
    return queue;
}

}  // namespace pvx::wp6
