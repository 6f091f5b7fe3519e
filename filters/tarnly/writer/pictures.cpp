// Pictures and OLE 1.0 objects: each becomes a picture frame of its own anchored in the text,
// the content of the frame it stands in, or a frame inside a table cell; its bytes wait in a
// picture queue until the "[Embedded]" part at the end of the document.
#include <algorithm>
#include <cstdint>
#include <string>

#include "pvx/byte_callbacks.h"
#include "pvx/exit_code.h"
#include "pvx/ole.h"
#include "pvx/options.h"
#include "pvx/pictures.h"
#include "pvx/queue.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "pvx/warnings.h"
#include "writer/document_output.h"
#include "writer/format_state.h"
#include "writer/frames.h"
#include "writer/handlers.h"
#include "writer/layouts.h"
#include "writer/paragraph.h"
#include "writer/params.h"
#include "writer/queue_text.h"
#include "writer/section_lines.h"

namespace pvx::tarnly::writer {

namespace {

// Record handlers fill the slot at index object_count, queue the picture's bytes and have
// PlacePicture write the frame; raising object_count then makes the slot final and moves on to the
// next. Pictures in table cells take two steps: their data is queued first, and PlaceCellPicture
// places them later. The state lives in w.fw, with one queue for table pictures and one for the
// rest. The queues mark no borders between entries, so each byte_count must match what was queued
// and entries must be read back in slot order. WriteEmbedded does that at the end of the document,
// before FreeFrameWriting gives the queues back.
constexpr int32_t kNoDataKind = 699;
constexpr int32_t kDefaultPictureSize = 2880;
constexpr size_t kFileNameSize = 512;
constexpr int kOffsetDigits = 8;

constexpr char kTooManyPictures[] =
    "pictures and objects beyond the 30 a document may hold were left out";
// The object mode, compared whole: "/OD" beside a mode leaves objects out.
constexpr int kKeepObjects = 1;
constexpr int kConvertNative = 2;
constexpr int kConvertPresentation = 4;
constexpr int32_t kConvertedQueueSize = 4096;
constexpr char kObjectNotConverted[] =
    "an embedded object was left out: its data could not be converted";

// The two queues are made as a pair on first need. If just one of them could be made, later calls
// do not try again and keep returning false, so callers treat pictures as impossible.
bool MakePictureQueues(FrameWriting& fw) {
    if (fw.picture_queue == kNoQueue && fw.table_picture_queue == kNoQueue) {
        fw.picture_queue = QueueNew(kQueueSize);
        fw.table_picture_queue = QueueNew(kQueueSize);
    }
    return fw.picture_queue != kNoQueue && fw.table_picture_queue != kNoQueue;
}

// Ask this before Entry, which indexes by object_count without a check of its own.
bool Room(TarnlyWriter& w) {
    if (w.fw.object_count < kMaxObjects) return true;
    Warn(kExitWarningPartial, kTooManyPictures);
    return false;
}

// The slot being filled, one past the counted ones. It stays the same until object_count is
// raised, which is how the header record and the data record of one picture reach the same entry.
ObjectEntry& Entry(TarnlyWriter& w) {
    return w.fw.objects[static_cast<size_t>(w.fw.object_count)];
}

// The width between the margins of the current layout: a width of 12240 with margins of 1440 on
// both sides gives 9360.
int32_t LayoutTextWidth(const TarnlyWriter& w) {
    const PageLayout& l = w.layouts[static_cast<size_t>(w.current_layout)];
    return l.width - l.right_margin - l.left_margin;
}

// The object byte source of the "[Embedded]" part: the bytes of one entry in its queue.
struct ObjectSource {
    int queue = kNoQueue;
    int64_t read = 0;
    // The entry's byte_count: reading stops here even though the queue may go on with the next
    // entry's bytes.
    int64_t available = 0;
    // Bytes sent to the document for this entry, which differ from the bytes read when hex digits
    // are turned into bytes.
    int64_t written = 0;
};
ObjectSource g_source;

int ObjectGetByte() {
    if (g_source.read >= g_source.available) return -1;
    ++g_source.read;
    return QueueGet(g_source.queue);
}

// Lowers the read count as well, so that the byte given back can be read again within the entry's
// limit. The end mark -1 is ignored.
void ObjectUngetByte(int byte) {
    if (byte < 0) return;
    QueueUnget(byte, g_source.queue);
    --g_source.read;
}

int PutObjectByte(int byte) {
    PutDocumentByte(byte);
    ++g_source.written;
    return 0;
}

// Only digits and capital letters count; any other byte is used up and gives -1, just as the end
// of the entry does.
int HexDigit() {
    const int b = ObjectGetByte();
    if (b >= '0' && b <= '9') return b - '0';
    if (b >= 'A' && b <= 'F') return b - 'A' + 10;
    return -1;
}

// Two digits make one byte: "4D" gives 4 * 16 + 13 = 77. Copying ends at the first byte that is no
// digit, and a single digit left at the end is dropped.
void CopyHex() {
    for (;;) {
        const int high = HexDigit();
        if (high < 0) return;
        const int low = HexDigit();
        if (low < 0) return;
        PutObjectByte(high * 16 + low);
    }
}

void CopyRaw() {
    while (g_source.read < g_source.available) {
        const int b = ObjectGetByte();
        if (b < 0) return;
        PutObjectByte(b);
    }
}

// The rest of an entry's bytes, so that the next entry starts at its own first byte.
void Drain() {
    while (g_source.read < g_source.available) {
        if (ObjectGetByte() < 0) return;
    }
}

// A converted picture is a metafile, unless a graphics filter handed on a picture of its own
// format (a PNG, a JPEG or a bitmap): that one keeps its data as it came, under its format,
// since no metafile filter would take it.
constexpr size_t kLeadDigits = 16;
int32_t ConvertedFormat(const std::string& lead) {
    constexpr struct {
        const char* digits;
        int32_t kind;
    } kSignatures[] = {
        {"89504E470D0A1A0A", 620},  // PNG
        {"FFD8FF", 621},            // JPEG
        {"424D", 513},              // a bitmap file
        {"28000000", 513},          // a bitmap's information header
    };
    // The lead holds hex digits as text, so the signatures are compared as text too; rfind at
    // position 0 tests the start only. Sixteen digits are enough for the longest signature.
    for (const auto& sig : kSignatures) {
        if (lead.rfind(sig.digits, 0) == 0) return sig.kind;
    }
    return kPictureConverted;
}

// An object converted into intermediate records (its native data, or its presentation):
// they are read next, as if they stood in the stream where the object did, so that a
// picture among them is placed as every other picture is.
void ConvertObject(const OleObject& tree, bool native) {
    // The records are collected in a queue of their own first, since UnreadByte works backwards:
    // for A B C, C is popped and given back first and A last, so A is read next. A failed
    // conversion warns, but what it had already queued is still given back. The tree stays with
    // the caller, which frees it.
    const int queue = QueueNew(kConvertedQueueSize);
    if (queue == kNoQueue) {
        Warn(kExitWarningPartial, kObjectNotConverted);
        return;
    }
    const ByteSink put = [queue](int b) { QueuePut(b, queue); };
    const int result =
        native ? OleObjectConvertNative(tree, put) : OleObjectConvertPresentation(tree, put);
    if (result != 0) Warn(kExitWarningPartial, kObjectNotConverted);
    // Given back last byte first, the records come out of the input in their order.
    for (int b = QueuePop(queue); b != -1; b = QueuePop(queue))
        UnreadByte(b);
    QueueFree(queue);
}

}  // namespace

// Places the entry in the current slot according to the context. In the body it opens a new
// anchored frame, or fills the one HandlePictureHeader has already turned into PictureInBody; in a
// table it builds a separate frame; in other contexts it becomes the content of the frame it
// stands in, and the context stays at PictureInFrame. as_text_frame matters in the body case only.
// The caller raises object_count afterwards, because the slot is looked up through it here.
void PlacePicture(TarnlyWriter& w, bool as_text_frame) {
    FrameWriting& fw = w.fw;
    ObjectEntry& entry = Entry(w);
    const Context saved = fw.context;
    if (fw.context == Context::Body || fw.context == Context::PictureInBody) {
        if (fw.context == Context::Body) {
            fw.frame = FrameRecord{};
            fw.frame.border_kinds = 0xFFFF;
            fw.frame.width = entry.width;
            fw.frame.height = entry.height;
            fw.frame.anchor_tag = fw.anchor_count;
            WriteAnchorTag(w);
            fw.context = Context::PictureInBody;
        }
        if (as_text_frame)
            fw.context = fw.context == Context::PictureInBody ? Context::FrameAnchored
                                                              : Context::FrameFilling;
        WriteFrameSection(w);
        if (!as_text_frame) {
            WritePictureSection(w, entry);
        } else {
            // The empty text closes with a ">" that is queued directly, so it gets no TABs.
            Lines lines(w, w.frame_queue);
            lines.At(1).Text("[txt]");
            QueueText("\r\n>\r\n", w.frame_queue);
        }
        fw.context = saved;
        return;
    }
    if (InTable(w)) {
        // The frame record is borrowed for the picture and put back below, so that the frame
        // around the table goes on with its own values.
        const FrameRecord outer = fw.frame;
        fw.frame = FrameRecord{};
        fw.frame.width = entry.width;
        fw.frame.height = entry.height;
        fw.context = Context::PictureInTable;
        WriteFrameSection(w);
        fw.cell_picture_source = fw.picture_frames;
        WritePictureSection(w, entry);
        // A number other than -1 marks the entry as a table picture; WriteEmbedded goes by it to
        // take the bytes from the table queue.
        entry.table_frame_number = fw.table_frame_counter++;
        fw.frame = outer;
        fw.context = saved;
        return;
    }
    fw.context = Context::PictureInFrame;
    WriteFrameSection(w);
    WritePictureSection(w, entry);
}

// Second step for a picture in a cell: HandlePictureData has queued the bytes and left the entry
// pending, and here it gets its frame and is counted.
void PlaceCellPicture(TarnlyWriter& w) {
    FrameWriting& fw = w.fw;
    fw.cell_picture_pending = false;
    if (fw.object_count >= kMaxObjects) return;
    PlacePicture(w, false);
    ++fw.object_count;
}

// Drops the picture of a cell that was not placed. Its bytes are the newest in the table queue, so
// byte_count of them are popped from the end and those of earlier entries stay. Without this the
// next table picture would start with the dropped one's data. The slot was not counted and is used
// again. State 1 makes HandlePictureHeader pass over further pictures while it lasts.
void GiveUpCellPicture(TarnlyWriter& w) {
    FrameWriting& fw = w.fw;
    if (fw.table_picture_state == 2 && fw.object_count < kMaxObjects) {
        int32_t left = Entry(w).byte_count;
        for (; left > 0 && QueuePop(fw.table_picture_queue) != -1; --left) {
        }
        fw.cell_picture_pending = false;
    }
    fw.table_picture_state = 1;
}

int HandlePictureHeader(TarnlyWriter& w) {
    FrameWriting& fw = w.fw;
    const bool queues = MakePictureQueues(fw);
    // A header is taken up only in state 0. One accepted inside a table sets state 2 below, so a
    // second header is skipped as long as that state stands.
    if (queues && fw.table_picture_state == 0 && Room(w)) {
        ObjectEntry& e = Entry(w);
        e = ObjectEntry{};
        // Missing numbers read as 0 and would set the status to -1; putting the old value back
        // keeps a short header from counting as a failure.
        const int status = w.handler_status;
        e.kind = ParamDec(w);
        ParamDec(w);
        e.source_width = ParamDec(w);
        e.source_height = ParamDec(w);
        e.width = ParamDec(w);
        e.height = ParamDec(w);
        w.handler_status = status;
        e.extension = ObjectExtension(e.kind, "");
        // The frame is open but has no content yet, so the picture becomes its content. With
        // anchor 0 or 2 it is placed like a picture in the body, reusing this frame record, and a
        // width of 12000 is cut to 9360 if that is the layout's text width. With other anchors the
        // context stays, and PlacePicture takes its last case.
        if (fw.context == Context::FrameOpened) {
            if (fw.needs_size) {
                fw.frame.width = e.width;
                fw.frame.height = e.height;
            }
            if (fw.frame.anchor == 0 || fw.frame.anchor == 2) {
                fw.context = Context::PictureInBody;
                fw.frame.width = std::min(fw.frame.width, LayoutTextWidth(w));
            }
        }
        // No data record is awaited for this kind: the frame gets an empty text at once, and the
        // slot is not counted, so the next picture takes it over.
        if (e.kind == kNoDataKind) {
            PlacePicture(w, true);
            fw.picture_data_expected = false;
        } else {
            fw.picture_data_expected = true;
            if (InTable(w)) fw.table_picture_state = 2;
        }
    }
    CodeSkip();
    return w.handler_status;
}

int HandlePictureData(TarnlyWriter& w) {
    FrameWriting& fw = w.fw;
    // Data without an accepted header has no slot of its own and is skipped. The flag is cleared
    // at once, so a second data record for the same header is skipped too.
    if (!fw.picture_data_expected) {
        CodeSkip();
        return w.handler_status;
    }
    fw.picture_data_expected = false;
    const bool table = InTable(w);
    const int queue = table ? fw.table_picture_queue : fw.picture_queue;
    ObjectEntry& e = Entry(w);
    // The data is the last parameter: a leading value may stand before it.
    std::string first;
    int end = InByte();
    for (; end != -1 && end != kUs && end != kRs; end = InByte())
        first.push_back(static_cast<char>(end));
    bool data_follows = false;
    // One byte is looked at to tell whether a second parameter holds anything. In "5 US data RS"
    // the data is the second one; in "data RS" or "data US RS" it is the first, already held in
    // first. The byte goes back either way, since it may be the first of the data or the RS that
    // CodeSkip needs.
    if (end == kUs) {
        const int next = InByte();
        data_follows = next != -1 && next != kRs;
        if (next != -1) UnreadByte(next);
    } else if (end == kRs) {
        UnreadByte(end);
    }
    int64_t count = 0;
    std::string lead;  // the first hex digits, which tell a converted picture's format
    if (data_follows) {
        int b = InByte();
        for (; b != -1 && b != kUs && b != kRs; b = InByte()) {
            // byte_count has 32 bits, so bytes beyond INT32_MAX are read but not kept; the count
            // thus still equals what was queued.
            if (count < INT32_MAX) {
                QueuePut(b, queue);
                ++count;
                if (lead.size() < kLeadDigits) lead.push_back(static_cast<char>(b));
            }
        }
        if (b == kRs) UnreadByte(b);
    } else {
        for (char c : first) {
            QueuePut(static_cast<unsigned char>(c), queue);
            ++count;
        }
        lead = first.substr(0, kLeadDigits);
    }
    // Size and kind are settled before PlacePicture, which writes its sections from the entry.
    e.byte_count = static_cast<int32_t>(count);
    if (e.kind == kPictureConverted) e.kind = ConvertedFormat(lead);
    // In a table the frame waits: PlaceCellPicture places and counts the entry, or
    // GiveUpCellPicture drops it.
    if (table) {
        fw.cell_picture_pending = true;
    } else {
        PlacePicture(w, false);
        ++fw.object_count;
    }
    CodeSkip();
    return w.handler_status;
}

int HandlePictureFile(TarnlyWriter& w) {
    FrameWriting& fw = w.fw;
    // The depth is tested first, so a picture in a header or footer is skipped without the warning
    // that Room gives.
    if (w.header_footer_depth > 0 || !Room(w)) {
        CodeSkip();
        return w.handler_status;
    }
    ObjectEntry& e = Entry(w);
    e = ObjectEntry{};
    std::string text;
    ReadRawTextParam(w, text, kFileNameSize);
    std::string name;
    OutputFilePath(w.document.c_str(), text.c_str(), name);
    e.file_name = name.substr(0, kFileNameSize - 1);
    // WriteEmbedded copies no bytes for such an entry and adds the file name to its list line
    // instead.
    e.has_file = true;
    e.kind = -1;
    const size_t dot = e.file_name.find('.');
    e.extension = dot == std::string::npos ? ".wmf" : e.file_name.substr(dot, 4);
    // Width and height fall back separately: the status is put back after each, or a missing width
    // would make the height look missing too. With no width and a height of 1440 the picture
    // becomes 2880 by 1440.
    const int status = w.handler_status;
    ParamDec(w);
    e.width = ParamDec(w);
    if (w.handler_status != status) e.width = kDefaultPictureSize;
    w.handler_status = status;
    e.height = ParamDec(w);
    if (w.handler_status != status) e.height = kDefaultPictureSize;
    w.handler_status = status;
    PlacePicture(w, false);
    ++fw.object_count;
    CodeSkip();
    return w.handler_status;
}

int HandleEmbeddedObject(TarnlyWriter& w) {
    FrameWriting& fw = w.fw;
    const int mode = Options().o_byte;
    if (mode != kKeepObjects && mode != kConvertNative && mode != kConvertPresentation) {
        CodeSkip();
        return 0;
    }
    OlePlacement placement;
    OleObjectPtr tree = OleObjectReadHex(placement);
    // The rest of the record must be skipped before ConvertObject gives bytes back to the input,
    // or the skip would run into the converted records.
    CodeSkip();
    if (!tree) return 0;
    if (mode != kKeepObjects) {
        ConvertObject(*tree, mode == kConvertNative);
    } else if (MakePictureQueues(fw) && Room(w)) {
        ObjectEntry& e = Entry(w);
        e = ObjectEntry{};
        e.kind = -1;
        e.extension = ".ole";
        e.source_width = placement.values[7];
        e.source_height = placement.values[8];
        e.width = placement.values[1];
        e.height = placement.values[2];
        // The size is known before a byte is queued, so an object too large for byte_count leaves
        // nothing behind in the queue, and its slot is not counted.
        const uint64_t size = OleObjectSize(*tree);
        if (size <= INT32_MAX) {
            e.byte_count = static_cast<int32_t>(size);
            const int queue = InTable(w) ? fw.table_picture_queue : fw.picture_queue;
            OleObjectWriteBinary(*tree, [queue](int b) { QueuePut(b, queue); });
            PlacePicture(w, false);
            ++fw.object_count;
        }
    }
    OleObjectFree(tree);
    return 0;
}

// Writes the bytes of each entry, then the list that tells where they are. Nothing at all is
// written if no object was counted. Each queue gives its bytes in the order they came, so the
// first pass takes the table entries from their queue and the second the others, both in slot
// order.
void WriteEmbedded(TarnlyWriter& w) {
    FrameWriting& fw = w.fw;
    if (fw.object_count == 0) return;
    PutDocumentText("\r\n");
    // From here the input is the current entry's bytes instead of the file; InputFromFile ends
    // that after both passes.
    InputFromCallbackPair(ObjectGetByte, ObjectUngetByte);
    for (int pass = 0; pass < 2; ++pass) {
        const int queue = pass == 0 ? fw.table_picture_queue : fw.picture_queue;
        for (int i = 0; i < fw.object_count; ++i) {
            ObjectEntry& e = fw.objects[static_cast<size_t>(i)];
            // Skips entries of the other pass: a table frame number of 3 is handled in pass 0, one
            // of -1 in pass 1. Entries with a file have nothing queued.
            if ((e.table_frame_number != -1) != (pass == 0) || e.has_file) continue;
            e.data_offset = static_cast<int32_t>(w.output_byte_count);
            g_source = ObjectSource{queue, 0, e.byte_count, 0};
            int result = 0;
            if (queue == kNoQueue) {
                result = -1;
            } else if (e.kind == 0) {
                PictureInfo info;
                info.kind = 1;
                info.id = 1;
                result = ExportPictureViaSibling(info, [](int b) { PutObjectByte(b); });
            } else if (KeptAsItCame(e.kind)) {
                CopyHex();
            } else if (e.kind == -1 && e.extension == ".ole") {
                CopyRaw();
            } else {
                result = -1;
            }
            // This also runs after a failed or early ended copy, since unread bytes would be taken
            // for the start of the next entry.
            if (queue != kNoQueue) Drain();
            // byte_count changes its meaning here, from bytes queued to bytes written: 2000 hex
            // digits become 1000. A failed entry gets 0, and its list line then shows offset 0 as
            // well.
            e.byte_count = result != 0 ? 0 : static_cast<int32_t>(g_source.written);
        }
    }
    g_source = ObjectSource{};
    InputFromFile();
    PutDocumentText("\r\n");
    // Taken before the section's header is written, so that the last line points to the
    // "[Embedded]" line itself.
    const uint32_t list = w.output_byte_count;
    PutDocumentText("[Embedded]\r\n");
    for (int i = 0; i < fw.object_count; ++i) {
        const ObjectEntry& e = fw.objects[static_cast<size_t>(i)];
        // Frame number, extension, offset, size and two zeros: frame 3 with 500 bytes at 1200
        // gives 3, its extension, then 1200 500 0 0.
        std::string line = FullDecimal(e.frame_number) + ' ' +
                           ObjectExtension(e.kind, e.extension) + ' ' +
                           FullDecimal(e.byte_count != 0 ? e.data_offset : 0) + ' ' +
                           FullDecimal(e.byte_count) + " 0 0";
        if (e.has_file) line += ' ' + e.file_name;
        line += "\r\n";
        PutDocumentText(line.c_str());
    }
    // The document ends with the list's offset, padded to eight digits: 1234 is written as
    // 00001234.
    PutDocumentText((FormatDecimal(static_cast<int32_t>(list), kOffsetDigits) + "\r\n").c_str());
}

void FreeFrameWriting(TarnlyWriter& w) {
    FrameWriting& fw = w.fw;
    FreeOuterLevels(w);
    if (fw.picture_queue != kNoQueue) QueueFree(fw.picture_queue);
    if (fw.table_picture_queue != kNoQueue) QueueFree(fw.table_picture_queue);
    // With both handles reset, a second call frees no queue twice, and MakePictureQueues could
    // make a new pair.
    fw.picture_queue = kNoQueue;
    fw.table_picture_queue = kNoQueue;
}

}  // namespace pvx::tarnly::writer
