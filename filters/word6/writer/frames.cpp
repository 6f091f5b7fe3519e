// Frames: a FrameBegin positions the paragraphs up to its FrameEnd (Word's absolutely
// positioned paragraphs); one that only opens text columns is dropped.
#include "pvx/catalogue.h"
#include "pvx/queue.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "writer/input.h"
#include "writer/paragraph_rules.h"
#include "writer/paragraphs.h"
#include "writer/writer_state.h"

namespace word6::writer {
namespace {

constexpr int32_t kFrameQueue = 128;

bool IsTableFlagDigit(int b) {
    return b == '8' || b == '9' || (b >= 'A' && b <= 'F') || (b >= 'a' && b <= 'f');
}

int ZeroIfMissing(int value) {
    return value < 0 ? 0 : value;
}

// Whether the frame is followed by a column definition of text columns, looking at the seven
// bytes after it: ESC GS, the code and the two digits of its flags.
bool OpensTextColumns() {
    int ahead[7] = {};
    if (PeekBytes(ahead, 7) < 7) return false;
    const int code = pvx::CodePack(ahead[2], ahead[3], ahead[4]);
    return ahead[0] == pvx::kEsc && ahead[1] == pvx::kGs && code == pvx::codes::ColumnDefinition &&
           !IsTableFlagDigit(ahead[6]);
}

// The rest of the record, up to and including its RS (or the end of the input), held in a
// queue while the input after it is looked at; records nested in its caption are held whole.
// The queue, or -1 when none can be had.
int HoldRest() {
    int queue = pvx::QueueNew(kFrameQueue);
    if (queue == -1) return -1;
    int depth = 1;
    for (;;) {
        int b = pvx::InByte();
        if (b == -1) break;
        pvx::QueuePut(b, queue);
        if (b == pvx::kEsc) ++depth;
        if (b == pvx::kRs && --depth == 0) break;
    }
    return queue;
}

void GiveBack(int queue) {
    for (int b = pvx::QueuePop(queue); b != -1; b = pvx::QueuePop(queue))
        pvx::UnreadByte(b);
    pvx::QueueFree(queue);
}

}  // namespace

int HandleFrameBegin(ParagraphProperties& pap, bool in_text) {
    namespace c = pvx::codes;
    if (EndParagraphFirst(c::FrameBegin, in_text)) return 0;
    const int queue = HoldRest();
    if (queue == -1) return 0;
    if (OpensTextColumns()) {
        pvx::QueueFree(queue);
        pvx::UnreadByte(pvx::kRs);
        return 0;
    }
    GiveBack(queue);

    pvx::ParamHexRead();  // the frame's kind
    const int anchor = pvx::ParamDecRead();
    const int vertical = pvx::ParamDecRead();
    const int horizontal = pvx::ParamDecRead();
    const int reference = pvx::ParamDecRead();
    pap.wrap.Set(pvx::ParamDecRead() > 0 ? 2 : 1);
    pap.frame_width.Set(ZeroIfMissing(pvx::ParamDecRead()));
    pap.frame_height.Set(ZeroIfMissing(pvx::ParamDecRead()));
    const int x = pvx::ParamDecRead();
    const int y = pvx::ParamDecRead();

    // Word's special positions: 0 left or top, -4 centre, -8 right or bottom, -12 further.
    switch (vertical) {
        case 0:
        case 2:
            pap.frame_y.Set(-8);
            break;
        case 1:
            pap.frame_y.Set(-4);
            break;
        case 3:
            pap.frame_y.Set(-12);
            break;
        default:
            pap.frame_y.Set(y);
            break;
    }
    switch (horizontal) {
        case 0:
        case 3:
            pap.frame_x.Set(0);
            break;
        case 1:
            pap.frame_x.Set(-8);
            break;
        case 2:
            pap.frame_x.Set(-4);
            break;
        default:
            pap.frame_x.Set(x);
            break;
    }
    switch (reference) {
        case 0:
            pap.horizontal_anchor.Set(1);  // margin
            break;
        case 2:
            pap.horizontal_anchor.Set(2);  // page
            pap.frame_x.Set(x);
            break;
        default:  // 1 and anything else: column
            pap.horizontal_anchor.Set(0);
            break;
    }
    pap.vertical_anchor.Set(anchor == 0 ? 2 : 0);
    if (reference == 2) pap.vertical_anchor.Set(1);

    int distance[4];
    for (int& d : distance)
        d = ZeroIfMissing(pvx::ParamDecRead());
    int kinds = pvx::ParamHexRead();
    if (kinds < 0) kinds = 0;
    static constexpr int kShift[4] = {12, 8, 4, 0};  // top, left, bottom, right
    for (int side = 0; side < 4; ++side) {
        const int kind = (kinds >> kShift[side]) & 0xF;
        Prop<Border>& border = pap.borders[side];
        SetBorderKind(border.value, kind, 0);
        border.present = 1;
        if (kind != 0) border.value.space = static_cast<uint8_t>(distance[side] / 20);
    }
    pap.line.Off();
    return 1;
}

int HandleFrameEnd(ParagraphProperties& pap, bool in_text) {
    if (EndParagraphFirst(pvx::codes::FrameEnd, in_text)) return 0;
    pap.frame_x.present = 0;
    pap.frame_y.present = 0;
    pap.vertical_anchor.present = 0;
    pap.horizontal_anchor.present = 0;
    pap.wrap.present = 0;
    pap.frame_width.present = 0;
    pap.frame_height.present = 0;
    for (Prop<Border>& border : pap.borders)
        border.present = 0;
    return 1;
}

}  // namespace word6::writer
