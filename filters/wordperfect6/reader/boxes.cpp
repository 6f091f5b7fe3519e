// The box group (0xDF): a box function, its box packet, the overrides in its own data, and
// the frame it becomes.
#include "reader/boxes.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "pvx/catalogue.h"
#include "pvx/options.h"
#include "pvx/pictures.h"
#include "pvx/queue.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "reader/byte_view.h"
#include "reader/fonts.h"
#include "reader/function_record.h"
#include "reader/handlers.h"
#include "reader/packet_stream.h"
#include "reader/style_packets.h"
#include "reader/text_loop.h"
#include "shared/wp6_file.h"

namespace pvx::wp6 {
namespace {

constexpr int kBoxPacketBlocks = 9;
constexpr int kAnchorInText = 2;
constexpr int kAnchorParagraph = 0;
constexpr int kReferenceAbsolute = 2;
constexpr int kWrapNone = 6;
constexpr int kOverridesMask = 18;  // the data position of the mask of the overrides
constexpr uint8_t kContentFlag = 0x80;
constexpr int kContentImage = 3;
constexpr int kContentType4 = 4;

int AnchorOf(int subgroup) {
    switch (subgroup) {
        case 0:
            return kAnchorInText;
        case 1:
            return kAnchorParagraph;
        // Every subgroup other than 0 and 1 lands here.
        default:
            return 1;  // the page
    }
}

// Bits 2 to 4 hold the value. A byte of 0x04 holds 1 and gives 3, one of 0x0C holds 3 and gives 4;
// the values 4 to 7 give 0.
int VerticalAlignmentOf(int byte) {
    static constexpr int kAlignments[4] = {1, 3, 2, 4};
    const int value = (byte >> 2) & 0x07;
    return value < 4 ? kAlignments[value] : 0;
}

// The same three bits as for the vertical alignment, but passed on unchanged, so 4 to 7 can come
// out and HorizontalPosition has to cope with them.
int HorizontalAlignmentOf(int byte) {
    return (byte >> 2) & 0x07;
}

// The low two bits choose the reference, and 0 is the absolute one (2). The byte 0x04 therefore
// means an absolute position with alignment 1.
int HorizontalReferenceOf(int byte) {
    static constexpr int kReferences[4] = {2, 0, 1, 0};
    return kReferences[byte & 0x03];
}

// The flag bit and the content type are independent: 0x83 gives 0x82, and 0x84 gives 0x81. Other
// types leave only the flag.
uint8_t FrameKindOf(int content) {
    uint8_t kind = 0;
    if ((content & kContentFlag) != 0) kind |= kFrameKindFlag;
    if ((content & 0x7F) == kContentImage) kind |= kFrameImage;
    if ((content & 0x7F) == kContentType4) kind |= kFrameType4;
    return kind;
}

// A size as a box stores it: a flag (not 0: automatic) and the size.
int32_t SizeOf(int flag, int32_t units) {
    return flag != 0 ? 0 : WpuToTwips(units);
}

// Up to count bytes of the input, fewer where it ends.
std::vector<uint8_t> ReadUpTo(int64_t count) {
    // A count of zero or less gives an empty vector.
    std::vector<uint8_t> bytes;
    for (int64_t i = 0; i < count; ++i) {
        const int b = InByte();
        if (b == -1) break;
        bytes.push_back(static_cast<uint8_t>(b));
    }
    return bytes;
}

// Block 3 of a box packet: place and size.
void ReadPlacementBlock(BoxState& box, ByteView v) {
    // A box in the text keeps reference 0 and alignment 0 from BoxState, so its horizontal value
    // is read below as a signed offset. In this whole block, a field that the bytes don't reach
    // leaves the box's value as it was.
    if (box.anchor != kAnchorInText) {
        if (std::optional<int32_t> h = v.U8(2)) {
            box.horizontal_reference = HorizontalReferenceOf(*h);
            box.horizontal_alignment = HorizontalAlignmentOf(*h);
        }
    }
    // The same two bytes are unsigned for an absolute position and signed for an offset: 0xFFFF is
    // 65535 units in the first case and -1 in the second.
    if (box.horizontal_reference == kReferenceAbsolute) {
        if (std::optional<int32_t> x = v.U16(3)) box.horizontal_position = WpuToTwips(*x);
    } else if (std::optional<int32_t> x = v.S16(3)) {
        box.horizontal_offset = WpuToTwips(*x);
    }
    if (std::optional<int32_t> b = v.U8(7)) {
        box.vertical_reference = *b & 0x01;
        // A box at a paragraph takes the reference bit but not the alignment.
        if (box.anchor != kAnchorParagraph) box.vertical_alignment = VerticalAlignmentOf(*b);
    }
    if (box.vertical_reference == 0) {
        if (std::optional<int32_t> y = v.U16(8)) box.vertical_position = WpuToTwips(*y);
    } else if (std::optional<int32_t> y = v.S16(8)) {
        box.vertical_offset = WpuToTwips(*y);
    }
    // The flag stands in the byte before its size. Where a size is present, a missing flag counts
    // as 0, so the size is used.
    if (std::optional<int32_t> w = v.U16(11)) box.width = SizeOf(v.U8Or(10, 0), *w);
    if (std::optional<int32_t> h = v.U16(14)) box.height = SizeOf(v.U8Or(13, 0), *h);
}

// The overrides of a box function's own data: a mask, then one block per set bit from 0x8000
// down to 0x0100, each a size, a mask of its own and the fields that mask names.
class Overrides {
  public:
    Overrides(BoxState& box, ByteView data) : box_(box), data_(data) {}

    // Blocks lie in the order of the mask bits, highest first, with nothing in them to say which
    // they are, so the loop has to run downwards. A mask of 0x4100 means a placement block
    // followed by a wrapping block.
    void Apply() {
        ByteCursor c(data_);
        c.Skip(kOverridesMask);
        const int32_t mask = c.U16();
        for (int32_t bit = 0x8000; bit >= 0x0100; bit >>= 1) {
            if ((mask & bit) == 0) continue;
            const int32_t size = c.U16();
            // Each block gets a cursor of its own. The outer one moves on by the stated size, so
            // fields left unread inside a block don't shift the next block.
            ByteCursor block(c.Block(static_cast<size_t>(size)));
            const int32_t fields = block.U16();
            Block(bit, fields, block);
        }
    }

  private:
    static bool Has(int32_t fields, int32_t bit) { return (fields & bit) != 0; }

    // A Skip passes a field the frame doesn't use. The fields follow each other in descending bit
    // order, so leaving out a skip or swapping two checks would make the later fields read the
    // wrong bytes.
    void Block(int32_t bit, int32_t fields, ByteCursor& b) {
        switch (bit) {
            case 0x8000:
                if (Has(fields, 0x8000)) b.Skip(2);
                break;
            case 0x4000:
                Placement(fields, b);
                break;
            case 0x2000:
                if (Has(fields, 0x8000)) b.Skip(2);
                // Replaces the kind taken from block 4 of the box packet, flag bit included.
                if (Has(fields, 0x4000)) box_.frame_kind = FrameKindOf(b.U8());
                if (Has(fields, 0x1000)) b.Skip(2);
                break;
            case 0x1000:
                if (Has(fields, 0x8000)) b.Skip(2);
                if (Has(fields, 0x4000)) b.Skip(3);
                if (Has(fields, 0x2000)) b.Skip(3);
                break;
            case 0x0800:
                if (Has(fields, 0x8000)) b.Skip(2);
                if (Has(fields, 0x4000)) Border(b);
                break;
            case 0x0400:
                // Its nested block holds nothing the frame uses.
                break;
            default:  // 0x0200 and 0x0100: wrapping
                if (Has(fields, 0x8000)) b.Skip(2);
                if (Has(fields, 0x4000)) {
                    b.Skip(1);
                    // An override can also turn wrapping off again, whereas block 8 of the box
                    // packet only turns it on.
                    box_.wrap = (b.U8() & 0x0F) != kWrapNone ? 1 : 0;
                }
                break;
        }
    }

    void Placement(int32_t fields, ByteCursor& b) {
        if (Has(fields, 0x8000)) b.Skip(2);
        if (Has(fields, 0x4000)) b.Skip(2);
        if (Has(fields, 0x2000)) {
            if (box_.anchor == kAnchorInText) {
                // These are the same 5 bytes the other branch consumes: one for the alignment, two
                // for the value and two skipped.
                b.Skip(5);
            } else {
                const int32_t h = b.U8();
                box_.horizontal_reference = HorizontalReferenceOf(h);
                box_.horizontal_alignment = HorizontalAlignmentOf(h);
                const int32_t value = b.U16();
                if (box_.horizontal_reference == kReferenceAbsolute) {
                    box_.horizontal_position = WpuToTwips(value);
                    // The value of the other sort is cleared because the box packet may have set
                    // it. WriteImage passes horizontal_position on without looking at the
                    // reference, so a stale one would show up there.
                    box_.horizontal_offset = 0;
                } else {
                    box_.horizontal_offset = WpuToTwips(static_cast<int16_t>(value));
                    box_.horizontal_position = 0;
                }
                b.Skip(2);
            }
        }
        if (Has(fields, 0x1000)) {
            if (box_.anchor == kAnchorParagraph) {
                // One byte and one 16-bit value, as in the other branch; a box at a paragraph
                // takes no vertical override.
                b.Skip(3);
            } else {
                const int32_t v = b.U8();
                box_.vertical_reference = v & 0x01;
                box_.vertical_alignment = VerticalAlignmentOf(v);
                const int32_t value = b.U16();
                if (box_.vertical_reference == 0) {
                    box_.vertical_position = WpuToTwips(value);
                    box_.vertical_offset = 0;
                } else {
                    box_.vertical_offset = WpuToTwips(static_cast<int16_t>(value));
                    box_.vertical_position = 0;
                }
            }
        }
        if (Has(fields, 0x0800)) {
            // The flag is read in a statement of its own because C++ doesn't fix the order in
            // which arguments are evaluated; as two arguments of SizeOf, the size could be read
            // before the flag.
            const int32_t flag = b.U8();
            box_.width = SizeOf(flag, b.U16());
        }
        if (Has(fields, 0x0400)) {
            const int32_t flag = b.U8();
            box_.height = SizeOf(flag, b.U16());
        }
    }

    // The border's nested block: widths and inner spacings, in the order second, fourth,
    // first, third.
    void Border(ByteCursor& outer) {
        const int32_t size = outer.U16();
        ByteCursor b(outer.Block(static_cast<size_t>(size)));
        const int32_t fields = b.U16();
        for (int32_t bit : {0x8000, 0x4000, 0x2000}) {
            if (Has(fields, bit)) b.Skip(2);
        }
        // Four values 10, 20, 30, 40 in the stream end up as {30, 10, 40, 20} in the array.
        static constexpr int kOrder[4] = {1, 3, 0, 2};
        if (Has(fields, 0x1000)) {
            for (int side : kOrder)
                box_.border_widths[side] = WpuToTwips(b.S16());
        }
        // The spacings are read as signed because WriteFrameBegin takes a negative one to mean
        // automatic.
        if (Has(fields, 0x0800)) {
            for (int side : kOrder)
                box_.inner_spacings[side] = WpuToTwips(b.S16());
        }
    }

    BoxState& box_;
    ByteView data_;
};

// A decimal parameter of a place or size: the intermediate format holds 0 to 65535.
void ParamExtent(int32_t value) {
    // Sums of margins and signed offsets can leave the range: a left margin of 300 with an offset
    // of -500 gives -200 and is written as 0, and 70000 is written as 65535.
    ParamDecWord(std::clamp<int32_t>(value, 0, 0xFFFF));
}

// Only an absolute position is used as stored; otherwise the place is worked out from the page and
// margins in the state, so it depends on the state at the time of the call.
int32_t HorizontalPosition(const DocumentState& s, const BoxState& box) {
    if (box.horizontal_reference == kReferenceAbsolute) return box.horizontal_position;
    if (box.anchor == kAnchorInText) return 0;
    switch (box.horizontal_alignment) {
        case 1:
            // Puts the box's right edge on the right margin: a page of 12240, a margin of 1440 and
            // a box of 2880 give 7920. An automatic width counts as 0 here.
            return s.page_width - s.right_margin - box.width + box.horizontal_offset;
        case 2:
            return s.page_width - s.right_margin - s.left_margin -
                   static_cast<int32_t>(static_cast<uint32_t>(box.width) >> 1) +
                   box.horizontal_offset;
        default:
            // 0 and 3 are placed from the left margin, and so are the values WordPerfect
            // does not define.
            return s.left_margin + box.horizontal_offset;
    }
}

// The cases are the results of VerticalAlignmentOf, not the stored values: a stored 0 arrives as 1
// and a stored 1 as 3.
int32_t VerticalPosition(const DocumentState& s, const BoxState& box) {
    if (box.vertical_reference == 0) return box.vertical_position;
    if (box.anchor == kAnchorParagraph) return 0;
    switch (box.vertical_alignment) {
        case 0:
            return box.vertical_offset + s.top_margin;
        case 1:
            // Header lines count 240 twips each. Two lines, a distance of 240 and a top margin of
            // 1440 put the box at 2160 before its offset.
            return s.header_lines * 240 + s.header_distance + box.vertical_offset + s.top_margin;
        case 2:
            return 0;
        case 3:
            // Measured up from the page's end to the box's top edge: 15840 less a bottom margin of
            // 1440 and a height of 2880, with no footer, gives 11520.
            return s.page_length - s.bottom_margin - s.footer_lines * 240 - s.footer_distance -
                   box.height + box.vertical_offset;
        default:
            return box.vertical_offset;
    }
}

// The parameters are told apart by position, so each is written even when it is zero or empty. The
// vertical reference isn't among them; it acts only through VerticalPosition.
void WriteFrameBegin(const DocumentState& s, const BoxState& box) {
    CodeBegin(codes::FrameBegin);
    ParamHexByteUs(box.frame_kind);
    for (int32_t v : {box.anchor, box.vertical_alignment, box.horizontal_alignment,
                      box.horizontal_reference, box.wrap})
        ParamDecWord(v);
    ParamExtent(box.width);
    ParamExtent(box.height);
    ParamExtent(HorizontalPosition(s, box));
    ParamExtent(VerticalPosition(s, box));
    for (int32_t w : box.border_widths)
        ParamExtent(w);
    ParamHexWord(box.border_word);
    ParamDecWord(box.fill_percent);
    ParamDecWord(0);
    // Only a real name is registered as a dependent file, but the parameter after it is written in
    // either case to keep the later ones in place.
    if (!box.picture_name.empty()) AddDependentFile(box.picture_name.c_str(), 4);
    ParamPlainText(box.picture_name.c_str());
    ParamDecWord(1);
    for (int32_t spacing : box.inner_spacings) {
        if (spacing < 0)
            ParamText("A");
        else
            ParamExtent(spacing);
    }
    CodeEnd();
}

// An image box's picture: what its graphics list converted, else the picture file it names.
void WriteImage(BoxState& box) {
    if (box.content_queue != -1) {
        for (int b = QueueGet(box.content_queue); b != -1; b = QueueGet(box.content_queue))
            OutByte(b);
        QueueFree(box.content_queue);
        // Marks the queue as gone, so that the destructor of CurrentBox doesn't free it a second
        // time.
        box.content_queue = -1;
    } else if ((box.frame_kind & kFrameKindFlag) != 0 || !box.picture_name.empty()) {
        PictureInfo info;
        info.kind = kPictureUnknown;
        info.value2 = box.horizontal_position;
        info.value3 = box.vertical_position;
        info.width = box.width;
        info.height = box.height;
        info.goal_width = box.width;
        info.goal_height = box.height;
        // Anything but 0 means the picture file wasn't emitted, and a record with its name and
        // size is written in its place.
        if (EmitPictureFile(info, box.picture_name.c_str(), 1) != 0) {
            CodeBegin(codes::PictureFile);
            ParamPlainText(box.picture_name.c_str());
            ParamDecWord(1);
            ParamExtent(box.width);
            ParamExtent(box.height);
            CodeEnd();
        }
    }
    box.picture_name.clear();
}

// The box in r.box while its function is handled.
class CurrentBox {
  public:
    // Remembers the box being handled outside this one, so that a box inside another's text hands
    // r.box back when it ends.
    CurrentBox(Wp6Reader& r, BoxState& box) : r_(r), outer_(r.box) { r.box = &box; }
    ~CurrentBox() {
        // WriteImage runs only for image boxes and frees the queue there. For other kinds, and on
        // an early return, a content queue is still held here.
        if (r_.box != nullptr && r_.box->content_queue != -1) {
            QueueFree(r_.box->content_queue);
            r_.box->content_queue = -1;
        }
        r_.box = outer_;
    }
    // A copy would put the outer box back twice, the second time possibly after r.box had moved
    // on.
    CurrentBox(const CurrentBox&) = delete;
    CurrentBox& operator=(const CurrentBox&) = delete;

  private:
    Wp6Reader& r_;
    BoxState* outer_;
};

}  // namespace

// Fills the box from its main packet: first the fill and border styles it refers to, then the
// numbered blocks. -1 means that the packet wasn't found or couldn't be opened; one that ends
// early still gives 0, with the values read so far.
int ReadBoxPacket(Wp6Reader& r, BoxState& box, int32_t id) {
    const Wp6QueuedPacket* found = FindQueuedPacket(r, id);
    if (found == nullptr) return -1;
    const Wp6QueuedPacket p = *found;
    PacketScope scope(r, p.offset, p.size);
    if (!scope.open()) return -1;
    const int32_t n = ReadWp6Int16();
    for (int32_t i = 0; i < n; ++i) {
        const int32_t sub = ReadWp6Int16();
        if (sub == -1) break;
        // This opens a scope on another packet while the current one is still being read. The loop
        // goes on with the next ID, so it relies on the inner scope putting the stream back where
        // it was.
        ReadBoxSubPacket(r, box, sub, kBoxPassStyles);
    }
    // Read only to move the stream on to the first block.
    ReadWp6Int16();
    for (int block = 1; block <= kBoxPacketBlocks; ++block) {
        const int32_t size = ReadWp6Int16();
        if (size == -1) break;
        // Each block is read whole, used or not, so that the next size is found behind it; the
        // fields are then taken by offset from the copy.
        const std::vector<uint8_t> bytes = ReadUpTo(size);
        const ByteView v(bytes);
        if (block == 3) {
            ReadPlacementBlock(box, v);
        } else if (block == 4) {
            if (std::optional<int32_t> content = v.U8(1)) box.frame_kind = FrameKindOf(*content);
        } else if (block == 8) {
            if (std::optional<int32_t> wrap = v.U8(1); wrap && (*wrap & 0x0F) != kWrapNone)
                box.wrap = 1;
        }
    }
    return 0;
}

// One list of IDs is run through several times, and the pass decides which packets count. Text and
// graphics wait for their own pass, while fill and border styles are taken in every pass. Only an
// unknown ID gives -1; a packet that is passed over or can't be opened gives 0.
int ReadBoxSubPacket(Wp6Reader& r, BoxState& box, int32_t id, int pass) {
    const Wp6QueuedPacket* found = FindQueuedPacket(r, id);
    if (found == nullptr) return -1;
    const Wp6QueuedPacket p = *found;
    const bool text = p.type == packet::kSubdocument && pass == kBoxPassText;
    const bool graphics =
        (p.type == packet::kText18 || p.type == packet::kGraphics) && pass == kBoxPassGraphics;
    const bool style = p.type == packet::kFillStyle || p.type == packet::kBorderStyle;
    if (!text && !graphics && !style) return 0;
    PacketScope scope(r, p.offset, p.size);
    if (!scope.open()) return 0;
    if (text) {
        ConvertTextBoxPacket(r, p.flags);
    } else if (graphics) {
        // Bit 0 of the packet's flags tells whether an ID list comes before the picture name.
        ReadGraphicsListPacket(r, box, (p.flags & 0x01) != 0);
    } else if (p.type == packet::kFillStyle) {
        box.fill_percent = ReadFillStylePacket(r);
    } else {
        box.border_word = ReadBorderStylePacket(r);
    }
    return 0;
}

// Writes one whole frame: gather the box's values, write FrameBegin, then its picture or text,
// then FrameEnd. A box function inside the text comes back through here, so what belongs to one
// box is kept in locals and in CurrentBox.
int HandleBoxFunction(Wp6Reader& r) {
    auto saved = std::make_unique<DocumentState>(r.state);
    auto box = std::make_unique<BoxState>();
    std::optional<FunctionRecord> f = ReadWp6FunctionRecord(r);
    if (!f) return 0;
    box->anchor = AnchorOf(f->subgroup());
    const int ids = std::min(f->prefix_count(), kBoxPrefixSlots);
    for (int i = 0; i < ids; ++i)
        box->prefix_ids[i] = f->PrefixId(i);
    // Declared after the box, so it is destroyed first, while the BoxState its destructor looks at
    // still exists.
    CurrentBox current(r, *box);
    // The first prefix ID names the box packet. If it can't be read, nothing has been written yet,
    // and the box is dropped without leaving a frame open.
    if (ReadBoxPacket(r, *box, box->prefix_ids[0]) == -1) return -1;
    // Applied after the box packet, so that the function's own values win over the packet's.
    Overrides(*box, f->Data()).Apply();
    // The record is released only once the overrides have read its data, and before the packets
    // are streamed.
    f.reset();

    // The box's own ID list is kept: packets it streams may hold boxes of their own.
    std::vector<int32_t> subs;
    // Slot 0 was the box packet. An unused slot holds -1, which ends the list.
    for (int i = 1; i < kBoxPrefixSlots && box->prefix_ids[i] != -1; ++i)
        subs.push_back(box->prefix_ids[i]);
    // This pass must come before WriteFrameBegin, which writes the picture name, fill and border
    // it may set.
    for (int32_t id : subs)
        ReadBoxSubPacket(r, *box, id, kBoxPassGraphics);
    WriteFrameBegin(r.state, *box);
    // The flag bit is masked out, so kinds 0x02 and 0x82 both count as images.
    if ((box->frame_kind & 0x7F) == kFrameImage) WriteImage(*box);
    // The text pass comes after FrameBegin, so that the box's text falls between the frame's two
    // records.
    for (int32_t id : subs)
        ReadBoxSubPacket(r, *box, id, kBoxPassText);
    // Closed before FrameEnd so that it falls inside the frame, and before the restore, which
    // brings back the state from before the box.
    CloseLineAlignment(r);
    r.state = *saved;
    CodeBare(codes::FrameEnd);
    return 0;
}

}  // namespace pvx::wp6
