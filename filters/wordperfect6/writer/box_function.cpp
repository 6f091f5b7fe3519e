/*
 * Builds the box function for the frame description held in the run state. The style, content and
 * caption packets are added first, because the function's data names them by index. Position,
 * content and border blocks are then assembled, wrapped in nested size words and written out. A
 * caption serves one box only: it is cleared once its packet has been made.
 */
#include "writer/box_function.h"

#include "writer/output.h"
#include "writer/packets.h"
#include "writer/writer_run.h"

namespace pvx::wp6::writer {

namespace {

int Units(int32_t twips) {
    // 1440 twips give 1200 units; the mask keeps the value within a 16-bit field.
    return static_cast<int>(TwipsToWpu(twips) & 0xFFFF);
}

// A block: its size word counts the bytes after it.
Bytes Block(const Bytes& body) {
    Bytes b;
    b.U16(static_cast<int>(body.size())).Append(body.data());
    return b;
}

Bytes PositionBlock(const FrameDescription& d) {
    Bytes b;
    b.U16(0x3C00);
    if (d.anchor == 2) {
        b.U8(0);
    } else {
        // The reference code occupies the low two bits and the horizontal alignment the bits
        // above: alignment 2 with reference 1 gives 2 * 4 + 2 = 10.
        const int code = d.reference == 0 ? 1 : d.reference == 1 ? 2 : 0;
        b.U8((d.horizontal * 4 + code) & 0xFF);
    }
    b.U16(Units(d.x));
    // The column count comes from the state saved when the frame began, so the caller must build
    // the box before restoring that state.
    const FormatState* saved = SavedWriterState();
    if (d.anchor == 1 && d.reference == 1 && saved != nullptr && saved->text_columns > 0) {
        b.U8(1).U8(saved->text_columns & 0xFF);
    } else {
        b.U8(0).U8(0);
    }
    static constexpr int kCodes[5] = {3, 0, 2, 1, 0};
    // Vertical 0 maps to code 3 and is written as 12; values outside the table count as code 0.
    const int vertical = d.vertical >= 0 && d.vertical < 5 ? kCodes[d.vertical] : 0;
    b.U8(d.anchor == 0 ? 0 : 4 * vertical);
    b.U16(d.anchor == 0 ? 0 : Units(d.y));
    // A size of 0 sets the flag byte to 1 and writes 1440 twips as the size.
    b.U8(d.width == 0 ? 1 : 0).U16(Units(d.width == 0 ? 1440 : d.width));
    b.U8(d.height == 0 ? 1 : 0).U16(Units(d.height == 0 ? 1440 : d.height));
    return Block(b);
}

Bytes ContentBlock(const FrameDescription& d, int kind, bool caption) {
    Bytes b;
    b.U16(0x6000);
    if (kind == 0) {
        const int f = caption ? 5 : 1;
        // The second number in each of these three layouts is the count of bytes after it (6, 14
        // and 10), so it must change whenever fields are added or removed.
        b.U8(1).U16(6).U16(0xC000).U8(f).U8(f).U8(13).U8(1);
    } else if (kind == 1) {
        b.U8(4).U16(14).U16(0xB800).U8(1).U8(1).U16(0).U8(0).U8(0).U8(0).U8(100).U16(0).U16(0);
    } else {
        b.U8(3).U16(10).U16(0xE000).U8(1).U8(1).U16(Units(d.width)).U16(Units(d.height));
        b.U8(15).U8(0);
    }
    return Block(b);
}

Bytes BorderBlock(const FrameDescription& d) {
    Bytes b;
    b.U16(0x4000).U16(20).U16(0x5800).U8(2);
    bool any = false;
    for (int i = 0; i < 4; ++i)
        any = any || d.borders[i] > 0 || d.spacing[i] >= 0;
    b.U8(any ? 2 : 0);
    // Borders and spacings are stored in the same rearranged side order, so the two loops must
    // stay alike.
    for (int i : {1, 3, 0, 2})
        b.U16(Units(d.borders[i]));
    for (int i : {1, 3, 0, 2})
        b.U16(Units(d.spacing[i] < 0 ? 240 : d.spacing[i]));
    return Block(b);
}

}  // namespace

void BuildBox(int kind, int queue) {
    Run& w = W();
    FrameDescription& d = w.frame;
    d.kind = kind;
    const int subgroup = d.anchor == 0 ? 1 : d.anchor == 1 ? 2 : 0;
    const int style = AddBoxStylePacket(d);
    int content = 0;
    int caption = 0;
    // A graphic never names a caption packet here; its caption is passed on only with the text
    // packets made from the queue.
    const bool has_caption = !w.caption.empty() && kind != 2;
    if (kind == 2) {
        if (d.object) {
            content = d.object_index;
        } else if (d.file_reference) {
            content = d.file_index;
        } else {
            content = AddObjectTextPackets(queue, w.caption);
        }
    } else {
        content = AddSubdocumentPacket(queue);
        if (has_caption) caption = AddTextPacket(kind, 0, w.caption);
    }
    w.caption.clear();

    Bytes tail;  // everything after the size word B2
    tail.U16(0x6000)
        .Append(PositionBlock(d).data())
        .Append(ContentBlock(d, kind, has_caption).data());
    tail.Append(BorderBlock(d).data()).U16(0);
    Bytes after_a;  // everything after the size word A
    for (int i = 0; i < 7; ++i)
        after_a.U16(0);
    // With a tail of 100 bytes, B is 102, B2 is 98 and A, which also covers the seven zero words,
    // is 118.
    const int b = static_cast<int>(tail.size()) + 2;  // B counts B2 and the tail
    after_a.U16(b).U16(static_cast<int>(tail.size()) - 2).Append(tail.data());

    Bytes data;
    // The leading byte counts the packet indices that follow, and flag 0x80 below marks the
    // function as carrying them.
    data.U8(has_caption ? 3 : 2).U16(style).U16(content);
    if (has_caption) data.U16(caption);
    data.U16(static_cast<int>(after_a.size())).Append(after_a.data());
    WriteFunction(0xDF, subgroup, 0x80, data);
}

}  // namespace pvx::wp6::writer
