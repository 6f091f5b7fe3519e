// Cells as tabbed text, row ends, and the ends of sheets and of the document.
#include <algorithm>
#include <cstring>

#include "pvx/catalogue.h"
#include "pvx/codepage.h"
#include "pvx/queue.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "pvx/tabs.h"
#include "writer/row_queue.h"
#include "writer/sheet_output.h"
#include "writer/sheet_structure.h"

namespace pvx::excel {
namespace {

constexpr int kFlushRightKind = 46;
constexpr int32_t kMaxFillColumns = 257;
constexpr int32_t kMaxStopTwips = 65535;

bool SameStops(const TabTable& a, const TabTable& b) {
    if (a.count != b.count) return false;
    for (int i = 0; i < a.count && i < kTabStopsMax; ++i) {
        if (a.positions[i] != b.positions[i] || a.kinds[i] != b.kinds[i]) return false;
    }
    return true;
}

void ClearTabs() {
    const int twips = Tabs().twips;
    Tabs() = TabTable{};
    Tabs().twips = twips;
}

void EndRow(ExcelRun& r) {
    SheetOutput& o = r.out;
    CodeBare(codes::HardReturn);
    PopOutputTarget();
    if (o.force_tabs || !SameStops(Tabs(), o.previous_tabs)) {
        o.previous_tabs = Tabs();
        o.force_tabs = false;
        EmitTabStops(0);
    }
    ClearTabs();
    FlushRowQueue(r);
    // FlushRowQueue popped the queue again: it is the target once more after the copy.
}

// The text repeated, the last copy cut, to fill the cell's width.
void FillText(const SheetOutput& o, int32_t column, CellText& text) {
    int32_t k = (o.positions[column + 1] - o.positions[column] - kTwipsPerColumn) / kTwipsPerColumn;
    k = std::min(k, kMaxFillColumns);
    if (k <= 1 || text.empty()) {
        text.Clear();
        return;
    }
    const std::string pattern(text.view());
    text.Clear();
    while (text.size() < k - 1) {
        const int room = k - 1 - text.size();
        text.Append(std::string_view(pattern).substr(0, static_cast<size_t>(room)));
    }
}

void WriteTabbedCell(ExcelRun& r, const CellRecord& cell, const CellText& text) {
    SheetOutput& o = r.out;
    TabTable& tabs = Tabs();
    const int32_t column = std::clamp(cell.column, 0, kSheetColumns - 1);
    const int32_t left = o.positions[column];
    const int32_t right = o.positions[column + 1];
    const int slot = tabs.count < kTabStopsMax ? tabs.count : -1;
    auto stop = [&](int32_t position, char kind) {
        if (slot < 0) return;
        // The stops' twips hold 16 bits: a column beyond them keeps its stop at the end
        // rather than one that wraps round to the left.
        tabs.positions[slot] = std::min(position, kMaxStopTwips);
        tabs.kinds[slot] = kind;
    };
    bool flush_right = false;
    switch (cell.alignment) {
        case kAlignCentre: {
            const int32_t half = (right - left + 72) / 2;
            if (half >= kTwipsPerColumn) {
                CodeBare(codes::CenterTabPrefix);
                CodeBare(codes::AdvanceToNextStop);
                stop(left + half, 'C');
            } else {
                stop(left, 'N');
                CodeBare(codes::AdvanceToNextStop);
            }
            break;
        }
        case kAlignRight: {
            const int32_t edge = right - 2 * kTwipsPerColumn;
            if (edge - left >= kTwipsPerColumn) {
                CodeBegin(codes::FlushRightBegin);
                ParamDecWord(kFlushRightKind);
                ParamDecWord(edge / kTwipsPerColumn);
                ParamDecWord(
                    std::max(edge / kTwipsPerColumn - text.size(), left / kTwipsPerColumn));
                CodeEnd();
                stop(edge, 'R');
                flush_right = true;
            } else {
                stop(left, 'N');
            }
            break;
        }
        default:
            if (column > 0) {
                CodeBare(codes::AdvanceToNextStop);
                stop(left, 'N');
            }
            break;
    }
    WriteAttributeChanges(r);
    WriteCellText(o.text_code_page, text.view());
    if (flush_right) CodeBare(codes::FlushRightEnd);
    if (slot >= 0) ++tabs.count;
}

}  // namespace

void EmitCell(ExcelRun& r, const CellRecord& in, CellText& text) {
    SheetOutput& o = r.out;
    CellRecord cell = in;
    if (o.selection.on) {
        cell.column -= o.selection.first_column;
        cell.row -= o.selection.first_row;
    }
    if (o.mode == kModeBinary) {
        WriteCellRecord(r, cell, text.view());
        return;
    }
    while (o.row_counter < cell.row) {
        EndRow(r);
        ++o.row_counter;
    }
    if (cell.alignment == kAlignFill) {
        FillText(o, std::clamp(cell.column, 0, kSheetColumns - 1), text);
        cell.alignment = kAlignLeft;
    }
    WriteTabbedCell(r, cell, text);
}

void EndSheetOutput(ExcelRun& r) {
    SheetOutput& o = r.out;
    if (o.mode == kModeBinary) {
        WriteEndOfSheet();
    } else {
        EndRow(r);
        PopOutputTarget();
    }
    o.row_counter = 0;
}

void EndDocumentOutput(ExcelRun& r) {
    EndSheetOutput(r);
    if (r.out.mode == kModeBinary) {
        WriteEndOfFile();
    } else if (r.out.row_queue >= 0) {
        QueueFree(r.out.row_queue);
        r.out.row_queue = -1;
    }
}

void WriteCellText(int code_page, std::string_view text) {
    for (char ch : text) {
        const int c = static_cast<unsigned char>(ch);
        if ((c < 32 && c != 0) || c >= 128)
            CharOut(c, code_page);
        else if (c != 0)
            OutByte(c);
    }
}

int32_t FontSize(const ExcelRun& r, int32_t height) {
    switch (r.out.size_mode) {
        case 1:
            return (height != 0 ? height : 12) * 20;
        case 2:
            return height != 0 ? height : kDefaultFontSize;
        default:
            return height != 0 ? 2400 / height : kDefaultFontSize;
    }
}

void WriteAttributeChanges(ExcelRun& r) {
    static constexpr int kOn[kFontSlots] = {
        codes::BoldOn,        codes::ItalicOn,          codes::UnderlineOn, codes::SubscriptOn,
        codes::SuperscriptOn, codes::DoubleUnderlineOn, codes::StrikeoutOn};
    static constexpr int kOff[kFontSlots] = {
        codes::BoldOff,        codes::ItalicOff,          codes::UnderlineOff, codes::SubscriptOff,
        codes::SuperscriptOff, codes::DoubleUnderlineOff, codes::StrikeoutOff};
    const CellFont& font = r.cell_font;
    OutputAttributes& said = r.out.said;
    for (int slot = 0; slot < kFontSlots; ++slot) {
        const bool on = font.attributes[slot] != 0;
        if (on && said.attributes[slot] == 0) CodeBare(kOn[slot]);
        if (!on && said.attributes[slot] != 0) CodeBare(kOff[slot]);
        said.attributes[slot] = on ? 1 : 0;
    }
    const int32_t size = std::max<int32_t>(FontSize(r, font.height), 1);
    if (font.number != said.font || size != said.size) {
        CodeBegin(codes::FontChange);
        ParamDecWord(0);
        ParamDecWord(0);
        ParamDecWord(2400 / size);
        ParamDecWord(font.number);
        ParamDecWord(size);
        const bool named = font.number >= 0 && font.number < static_cast<int>(r.font_names.size());
        ParamText(named ? r.font_names[static_cast<size_t>(font.number)].c_str() : "");
        CodeEnd();
        said.font = font.number;
        said.size = size;
    }
    if (font.colour_class != said.colour_class) {
        const int c = font.colour_class;
        const int intensity = (c & 8) != 0 ? 255 : 127;
        CodeBegin(codes::ColorOn);
        ParamDecWord(c);
        ParamDecWord((c & 4) != 0 ? intensity : 0);
        ParamDecWord((c & 2) != 0 ? intensity : 0);
        ParamDecWord((c & 1) != 0 ? intensity : 0);
        CodeEnd();
        said.colour_class = c;
    }
}

}  // namespace pvx::excel
