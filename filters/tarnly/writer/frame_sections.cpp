// The "[frm]" section of a frame, table or picture, its "[isd]" picture part, and the head,
// column, cell and span lines of a table.
#include <algorithm>
#include <string>

#include "writer/frames.h"
#include "writer/layouts.h"
#include "writer/queue_text.h"
#include "writer/section_lines.h"

namespace pvx::tarnly::writer {

namespace {

constexpr int32_t kNoColour = 16777215;

// The context gives the base value and the frame's borders and flow add bits to it. A table in the
// body with flow 0 starts at 0x1800C4, gains 0x10000 whatever its borders, then 0x20000, and ends
// as 0x1B00C4.
int32_t FrameFlags(const TarnlyWriter& w) {
    const FrameWriting& fw = w.fw;
    int32_t flags = 0;
    switch (fw.context) {
        case Context::TableInBody:
            flags = 0x1800C4;
            break;
        case Context::TableInFrame:
            flags = 0x04;
            break;
        case Context::PictureInFrame:
            flags = 0x20000040;
            break;
        case Context::PictureInTable:
            flags = 0x20000060;
            break;
        case Context::PictureInBody:
            flags = 0x200880C0;
            break;
        case Context::FrameOpened:
        case Context::FrameFilling:
            flags = 0x200;
            break;
        case Context::FrameAnchored:
            flags = 0x80200;
            break;
        case Context::TableInFrameAnchored:
            flags = 0x80004;
            break;
        case Context::Body:
            flags = 0;
            break;
    }
    if (fw.frame.border_kinds != 0 || fw.context == Context::TableInBody) flags |= 0x10000;
    flags |= fw.frame.flow != 0 ? 0x80 : 0x20000;
    if (w.generated_kind0_open) flags |= 0x04000000;
    return flags;
}

// Each hexadecimal digit of the border word stands for one side, and any value but 0 in it counts
// as a border. 0x0101 gives 2 + 4 = 6. All four sides add up to 30, which is written as 1, so
// 0x1111 and 0xFFFF come out the same.
int32_t BorderMask(const TarnlyWriter& w) {
    const int32_t kinds = w.fw.frame.border_kinds;
    if ((kinds & 0xFFFF) == 0xFFFF || w.fw.context == Context::TableInBody) return 1;
    int32_t mask = 0;
    if ((kinds & 0xF000) != 0) mask += 8;
    if ((kinds & 0x0F00) != 0) mask += 2;
    if ((kinds & 0x00F0) != 0) mask += 16;
    if ((kinds & 0x000F) != 0) mask += 4;
    return mask == 30 ? 1 : mask;
}

// Values are parted by single blanks with none at either end, so callers that join several of
// these lines add the blanks between them.
std::string NumberLine(std::initializer_list<int32_t> values) {
    std::string line;
    for (int32_t v : values) {
        if (!line.empty()) line += ' ';
        line += ShortDecimal(v);
    }
    return line;
}

}  // namespace

namespace {

// Pictures whose data the document keeps as it came, by their graphics format: the drawing
// and the metafile, which Tarnly Pro reads, and bitmaps and pictures of the other formats,
// whose extension names the format for a reader that finds it by the data.
struct KeptFormat {
    int32_t kind;
    const char* extension;
};
constexpr KeptFormat kKeptFormats[] = {
    {614, ".tdw"}, {1, ".wmf"},   {513, ".bmp"}, {620, ".png"},
    {621, ".jpg"}, {602, ".pct"}, {606, ".wpg"}, {615, ".wpg"},
};

}  // namespace

bool KeptAsItCame(int32_t kind) {
    for (const KeptFormat& f : kKeptFormats) {
        if (f.kind == kind) return true;
    }
    return false;
}

// For kind -1 the result points into the string passed in and is valid only as long as that string
// lives and is unchanged. Kinds not in the table are named ".wmf".
const char* ObjectExtension(int32_t kind, const std::string& extension) {
    if (kind == -1) return extension.c_str();
    for (const KeptFormat& f : kKeptFormats) {
        if (f.kind == kind) return f.extension;
    }
    return ".wmf";
}

// Maps each side of a cell's border word to a bit of its own, in a different order from
// BorderMask. 0x0F0F gives 0x0001 + 0x0010, written as 17.
int32_t CellBorderFlags(int32_t word) {
    int32_t flags = 0;
    if ((word & 0x0F00) != 0) flags += 0x0001;
    if ((word & 0x000F) != 0) flags += 0x0010;
    if ((word & 0xF000) != 0) flags += 0x0100;
    if ((word & 0x00F0) != 0) flags += 0x1000;
    return flags;
}

// Writes the section under the current frame_count and raises the count only at the end. Code that
// runs afterwards and means this frame must therefore use frame_count - 1, as WritePictureSection
// does.
void WriteFrameSection(TarnlyWriter& w) {
    FrameWriting& fw = w.fw;
    const FrameRecord& f = fw.frame;
    Lines lines(w, w.frame_queue);
    lines.At(0).Text("[frm]");
    // Pages count from 1.
    lines.At(1).Number(static_cast<int32_t>(w.page_estimate - w.frame_page_offset + 1));
    lines.Full(FrameFlags(w));
    // The record holds a corner and a size, while the section takes four edges: left 300 and width
    // 2000 give 300 and 2300.
    lines.Numbers({f.left, f.top, f.left + f.width, f.top + f.height, BorderMask(w)});
    lines.Text("1")
        .Text("1")
        .Text("1 0 0 0 0 0 0")
        .Text("0")
        .Full(kNoColour)
        .Number(fw.frame_count);
    // Without a tag number of its own the frame takes the number WriteAnchorTag will use next. The
    // section must be written before that tag, which raises the count, or the two would no longer
    // match.
    const int32_t anchor = f.anchor_tag >= 0 ? f.anchor_tag : fw.anchor_count;
    switch (fw.context) {
        case Context::TableInBody:
            lines.Number(anchor).Text("0").Text("0 0");
            break;
        case Context::PictureInBody:
        case Context::FrameAnchored:
        case Context::TableInFrameAnchored:
            lines.Number(anchor).Text("0").Number(f.width);
            break;
        default:
            break;
    }
    if (fw.context == Context::PictureInFrame || fw.context == Context::PictureInBody)
        lines.Text("[frmname]").At(2).Text("Frame" + ShortDecimal(fw.frame_count));
    lines.At(1).Text("[frmlay]");
    lines.At(2).Numbers({f.top + f.height, f.width, 1, f.borders[1], f.borders[2], 1,
                         f.top + f.borders[0], f.borders[3], 0, 0, 0, 0, 0, 0, 1,
                         f.borders[1] + f.left, f.width + f.left - f.borders[1], 0});
    ++fw.frame_count;
}

// Must follow WriteFrameSection for the same picture: the name and the entry's frame number both
// come from the count that call has just raised. If the frame was number 3, an entry without a
// file is named ".X3".
void WritePictureSection(TarnlyWriter& w, ObjectEntry& entry) {
    FrameWriting& fw = w.fw;
    Lines lines(w, w.frame_queue);
    lines.At(1).Text("[isd]");
    lines.At(2).Text(entry.has_file ? entry.file_name : ".X" + ShortDecimal(fw.frame_count - 1));
    entry.frame_number = fw.frame_count - 1;
    lines.Text(ObjectExtension(entry.kind, entry.extension)).Text(".X1");
    lines.Numbers({2, 1, 0, 0}).Full(entry.width).Full(entry.height).Numbers({100, 0, 0});
    ++fw.picture_frames;
}

void WriteTableHead(TarnlyWriter& w) {
    const TableState& t = w.fw.table;
    Lines lines(w, w.frame_queue);
    lines.At(1).Text("[tbl]");
    lines.At(2).Text(NumberLine({t.row_number, t.column_count, 286, 86, t.average_width, 86, 1}));
    lines.Text("[h]");
    // The lines WriteColumnLine has collected go between "[h]" and "[e]", so they must be complete
    // before the head is written.
    QueueMove(w.table_column_queue, w.frame_queue);
    lines.Text("[e]").Text("[w]");
    lines.At(3);
    for (int32_t i = 0; i < t.column_count; ++i) {
        const auto c = static_cast<size_t>(i);
        // Without arrays of their own, the columns share the average width and have no gap.
        const int32_t width = t.arrays ? t.widths[c] : t.average_width;
        const int32_t gap = t.arrays ? t.gaps[c] : 0;
        lines.Text(NumberLine({i, width, gap, 2, 0}));
    }
    lines.At(2).Text("[e]");
}

// Collects its line in a separate queue, as the table's head, which comes first in the output, is
// written later by WriteTableHead.
void WriteColumnLine(TarnlyWriter& w) {
    const TableState& t = w.fw.table;
    const int32_t spans = t.column_span > 1 || t.row_span > 1 ? 1 : 0;
    Lines lines(w, w.table_column_queue);
    lines.At(3).Text(NumberLine({t.row_number, 286, 86, spans, 0, 0, 0}));
}

void WriteCellLine(TarnlyWriter& w, int queue) {
    FrameWriting& fw = w.fw;
    const TableState& t = fw.table;
    // Rows and cells count from 1 in the table state and from 0 in the line, so the first cell is
    // written as "0 0".
    std::string line = NumberLine({t.row_number - 1, t.cell_number - 1}) + ' ';
    if (t.cell_continued != 0) {
        line += NumberLine({640, SpanIndex(w, t.cell_number - 1), 0});
    } else {
        const bool spans = t.column_span > 1 || t.row_span > 1;
        // The cell that begins a row span is entered here so that its continued cells in later
        // rows can find it through SpanIndex.
        if (t.row_span > 1) AddSpan(w, t.cell_number - 1);
        line += NumberLine({spans ? 896 : 512, t.row_span, t.column_span});
    }
    const auto c = static_cast<size_t>(t.cell_number - 1);
    int32_t word = c < t.borders.size() ? t.borders[c] : 0;
    // A cell spanning columns has its right side where the last of them ends.
    const size_t last = c + static_cast<size_t>(std::max(t.column_span, 1)) - 1;
    // With cell 2 spanning three columns, c is 1 and last is 3, so the right side comes from the
    // fourth column's word. A span that runs past the known borders adds nothing.
    if (t.column_span > 1 && last < t.borders.size()) word |= t.borders[last] & 0x000F;
    line += ' ' + NumberLine({11, CellBorderFlags(word)}) + ' ';
    // A negative frame number means the cell has no picture.
    if (t.cell_picture_frame < 0)
        line += "1 0 " + FullDecimal(kNoColour) + " 0 0";
    else
        line += "0 0 " + FullDecimal(kNoColour) + " 1 " + ShortDecimal(t.cell_picture_frame);
    Lines lines(w, queue);
    lines.At(3).Text(line);
}

// Row and cell are written as passed in, without the step down by 1 that WriteCellLine makes, and
// count comes before part in the line.
void WriteSpanLine(TarnlyWriter& w, int32_t row, int32_t cell, int32_t part, int32_t count,
                   int queue) {
    Lines lines(w, queue);
    lines.At(3).Text(NumberLine({row, cell, 128, count, part, 0, 0, 0, 0, 0, 0, 0}));
}

void ResetSpans(TarnlyWriter& w) {
    w.fw.spans.fill(SpanEntry{});
    w.fw.span_count = 0;
}

void AddSpan(TarnlyWriter& w, int32_t cell) {
    FrameWriting& fw = w.fw;
    // A span beyond the table's room is dropped; SpanIndex then returns 0 for its continued cells.
    if (fw.span_count >= kSpanEntries) return;
    fw.spans[static_cast<size_t>(fw.span_count++)] = {cell, 0};
}

// More than a lookup: every match raises the entry's count, giving 1 for the first continued cell,
// 2 for the next. Call it exactly once for each continued cell, or the later numbers shift.
int32_t SpanIndex(TarnlyWriter& w, int32_t cell) {
    for (int i = 0; i < w.fw.span_count; ++i) {
        SpanEntry& e = w.fw.spans[static_cast<size_t>(i)];
        if (e.cell == cell) return ++e.count;
    }
    return 0;
}

}  // namespace pvx::tarnly::writer
