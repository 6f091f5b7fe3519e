/*
 * Reads from the current input position to the end of the paragraph and sets the writer state to
 * what its records say, because RTF states a paragraph's indents, tabs, spacing and style ahead of
 * its text. ParagraphLookAhead clears the old indents where needed, runs one Scan and gives the
 * bytes in its queue back, so that the ordinary handlers meet them again. Scan::Run parts text
 * from records; Text and Record change the state and say when to stop. What a step reads without
 * putting it in the queue is gone for the later handlers. Results that need writing are flagged by
 * writer_paragraph_pending.
 */
#include "writer/lookahead.h"

#include <algorithm>
#include <vector>

#include "pvx/catalogue.h"
#include "pvx/queue.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "pvx/tabs.h"
#include "writer/queued_params.h"
#include "writer/record_text.h"
#include "writer/sections.h"
#include "writer/style_sheet.h"
#include "writer/writer_state.h"

namespace pvx {

namespace {

using namespace codes;

constexpr int32_t kLookAheadQueueSize = 4096;
constexpr int32_t kTabRecordQueueSize = 500;
constexpr int kFlushRightAtMargin = 10;
constexpr int kSourceWithOneMarginsRecord = 69;
// In twips, about 21.5 inches. MarginsRecord brings a right edge beyond it, or one below -1, to
// this value.
constexpr int32_t kRightEdgeLimit = 31000;

enum class Step { Go, End };

// One look-ahead from the current input position.
class Scan {
  public:
    Scan(int mode, int queue);
    void Run();

  private:
    // Reads the next decimal parameter and keeps its bytes in the queue, so that it is given back
    // with the rest. Calls must follow the order of the parameters in the record; -1 is treated as
    // a value that was not given.
    int32_t P() { return QueuedDecParam(queue_); }
    // The next byte, given back at once (-1 at the end of the input).
    static int Peek() {
        int b = InByte();
        UnreadByte(b);
        return b;
    }
    void Keep(int byte) { QueuePut(byte, queue_); }
    // Stays at 0 for a stray RS, so that an unmatched record end cannot make later records look
    // like text.
    void LowerDepth() { depth_ = std::max(depth_ - 1, 0); }

    Step Text(int byte);
    Step Record(int code);
    void IndentRecord();
    void DoubleIndentRecord();
    void FirstLineIndentRecord();
    void MarginReleaseRecord();
    void RightIndentRecord();
    void TabLikeRecord(int code);
    void MarginsRecord();
    Step BreakRecord(int code);
    void SpaceBeforeRecord();
    void StyleBeginRecord();
    void QueueWholeRecord();
    void PassedRecordDropped();
    void FontTableRecord();
    void TabRecord(int code);
    void PageRecord(int code);
    // True while no header, footer, footnote or frame begun during this scan is open. Records
    // inside such a part belong to other paragraphs and mostly must not touch this one.
    bool Outside() const { return sub_depth_ == 0; }

    RtfWriterState& w_;
    int queue_;
    // Records open at this point, nested ones counted. Bytes read while it is above 0 are record
    // content and do not move column_.
    int depth_ = 0;
    // The last four bytes read inside records: when the oldest is a GS, the three behind it are a
    // record code.
    int window_[4] = {kGs, 0, 0, 0};
    // The estimated column of the next character. It finds the next tab stop and places centred or
    // right-aligned text that follows other text on the line.
    int64_t column_;
    // The column that tab positions are counted from: the left margin when the stops are relative
    // to it, else 0.
    int64_t tab_base_col_;
    int sub_depth_ = 0;
    // Above 0 inside a frame, table or text columns, whether open before the scan or begun in it.
    // The indent records then treat the page's left margin differently.
    int frame_depth_;
    const bool in_table_;
    bool row_seen_ = false;
    int32_t row_cells_ = 0;
    int32_t cell_counter_ = 0;
    // Soft line ends since the paragraph or the last sub-document end. The scan goes on past the
    // first, because an indent that opens the second line makes a hanging indent; text there, or a
    // second line end, stops it.
    int soft_ends_ = 0;
    bool text_started_;
    bool after_auto_tab_ = false;
    bool first_line_indent_seen_ = false;
    bool skip_next_margins_ = false;
    bool scale_seen_ = false;
    // Set once a stop of a kind other than 'N' is read. The source then has its own aligned stops,
    // and TabLikeRecord adds no automatic ones.
    bool other_kind_seen_ = false;
    // The stop before the one last tabbed to, or the first stop when there is none before it. It
    // becomes tab_limit when centred or right-aligned text follows.
    int32_t limit_candidate_ = -1;
};

// Starts from the state the writer is in now. Mode 1 means that text of the paragraph has already
// been passed: an indent then leaves the first line where it is, and a margin release is ignored.
Scan::Scan(int mode, int queue)
    : w_(Writer()),
      queue_(queue),
      column_(w_.doc.left_margin_column),
      tab_base_col_(w_.tab_base_flag == 1 ? w_.doc.left_margin_column : 0),
      frame_depth_((w_.in_frame ? 1 : 0) + (w_.table.cell_count > 0 || w_.columns_on ? 1 : 0)),
      in_table_(w_.table.cell_count > 0),
      text_started_(mode == 1) {}

void Scan::Run() {
    for (;;) {
        int byte = InByte();
        if (byte == -1) return;
        // Kept before it is looked at, so that the byte or record that ends the scan is given back
        // too.
        Keep(byte);
        if (byte == kEsc) ++depth_;
        if (depth_ > 0) {
            window_[0] = window_[1];
            window_[1] = window_[2];
            window_[2] = window_[3];
            window_[3] = byte;
            // The handlers read on right behind the code, so the bytes they take do not pass
            // through this loop. One that also takes the closing RS must lower the depth itself,
            // or the text behind it would count as record content.
            if (window_[0] == kGs) {
                int code = CodePack(window_[1], window_[2], window_[3]);
                window_[0] = 0;
                after_auto_tab_ = false;
                if (Record(code) == Step::End) return;
            }
        }
        if (byte == kRs) {
            LowerDepth();
            continue;
        }
        if (depth_ > 0) continue;
        if (Text(byte) == Step::End) return;
    }
}

Step Scan::Text(int byte) {
    if (Outside()) {
        if (soft_ends_ > 0) return Step::End;
        text_started_ = true;
    }
    // After an automatic tab the text up to the decimal point stands left of the stop.
    if (after_auto_tab_) {
        if (byte == '.') after_auto_tab_ = false;
    } else {
        ++column_;
    }
    return Step::Go;
}

Step Scan::Record(int code) {
    switch (code) {
        case HardReturn:
            // A return whose parameter is 1 is a spacing return, which ParagraphEnd passes over as
            // well, so the paragraph goes on. Returns inside a sub-document or a table row do not
            // end the look either.
            if (Outside() && !row_seen_ && P() != 1) return Step::End;
            return Step::Go;
        case HardPageBreak:
            if (Outside() && !row_seen_) return Step::End;
            return Step::Go;
        case SoftReturn:
        case HardHyphenLineEnd:
        case SoftHyphenLineEnd:
        case LineBreak:
            if (Outside() && !row_seen_) {
                ++soft_ends_;
                text_started_ = false;
                column_ = w_.doc.left_margin_column;
                if (soft_ends_ >= 2) return Step::End;
            }
            return Step::Go;
        case IndentReset:
            if (!first_line_indent_seen_ && Outside()) w_.left_indent = 0;
            return Step::Go;
        case Indent:
            if (!first_line_indent_seen_ && Outside()) IndentRecord();
            return Step::Go;
        case DoubleIndent:
            if (Outside()) DoubleIndentRecord();
            return Step::Go;
        case FirstLineIndent:
            if (Outside()) FirstLineIndentRecord();
            return Step::Go;
        case MarginRelease:
            if (!first_line_indent_seen_ && Outside() && !text_started_ && soft_ends_ == 0) {
                MarginReleaseRecord();
            }
            return Step::Go;
        case RightIndent:
            RightIndentRecord();
            return Step::Go;
        case AdvanceToNextStop:
        case DecimalTab:
        case FlushRightBegin:
        case CenterBegin:
            if (Outside()) TabLikeRecord(code);
            return Step::Go;
        case LeftRightMargins:
            MarginsRecord();
            return Step::Go;
        case HeaderBegin:
        case FooterBegin:
        case FootnoteBegin:
        case FootnoteBeginAlt:
            ++sub_depth_;
            return Step::Go;
        case FrameBegin:
            ++sub_depth_;
            ++frame_depth_;
            return Step::Go;
        case HeaderFooterEnd:
        case FootnoteEnd:
        case FootnoteEndAlt:
        case FrameEnd:
            if (code == FrameEnd) frame_depth_ = std::max(frame_depth_ - 1, 0);
            // An end without a begin in this scan means that the scan started inside that header,
            // footer, footnote or frame, whose end closes the paragraph too.
            if (sub_depth_ == 0) return Step::End;
            --sub_depth_;
            soft_ends_ = 0;
            return Step::Go;
        case TableRow: {
            // From here on returns, page breaks and line ends no longer stop the scan; BreakRecord
            // counts cells instead. The spans are cleared because TableCell stores just those
            // above 1 and would leave an old row's span standing.
            row_seen_ = true;
            row_cells_ = P();
            for (int32_t i = 0; i < std::min(row_cells_, kMaxTableCells); ++i) {
                w_.table.cells[i].span = 0;
            }
            cell_counter_ = 0;
            return Step::Go;
        }
        case TableCell: {
            int32_t number = P();
            int32_t span = P();
            P();
            // Cells are numbered from 1; their records from 0.
            if (span > 1 && span < kMaxTableCells && number >= 1 && number <= kMaxTableCells) {
                w_.table.cells[number - 1].span = span;
            }
            return Step::Go;
        }
        case ColumnBreak:
        case TableRowEnd:
        case ColumnsEnd:
            return BreakRecord(code);
        case ColumnsBegin:
            ++frame_depth_;
            return Step::Go;
        case PassedRecord:
            PassedRecordDropped();
            return Step::Go;
        case SpaceBefore:
            SpaceBeforeRecord();
            return Step::Go;
        case SpaceAfter: {
            int32_t after = P();
            int32_t drop = P();
            w_.doc.space_after = std::max(after, 0);
            // ParagraphEnd takes up to this many hard returns behind the paragraph, since the
            // space after it is stated by RTF.
            w_.returns_to_drop = std::max(drop, 0);
            return Step::Go;
        }
        case NamedFormatDefinition:
            QueueWholeRecord();
            return Step::Go;
        case NamedFormatBegin:
            if (Outside()) StyleBeginRecord();
            return Step::Go;
        case FontTable:
            if (w_.font_count == 0) FontTableRecord();
            return Step::Go;
        case DateTime:
            if (Outside()) ++column_;
            return Step::Go;
        case TabStopTable:
            // A TabStopScale record takes precedence: once one is read, later TabStopTable records
            // of the same scan are passed over.
            if (Outside() && !scale_seen_) TabRecord(code);
            return Step::Go;
        case TabStopScale:
            if (Outside()) TabRecord(code);
            return Step::Go;
        case PageLength:
        case PageWidth:
        case TopMargin:
        case BottomMargin:
            PageRecord(code);
            return Step::Go;
        default:
            return Step::Go;
    }
}

// Moves the left indent by the distance between the old and new position, in twips, or at 144
// twips a column when either is -1. Columns 5 to 10 without twips give a step of 720.
void Scan::IndentRecord() {
    int64_t old_col = P();
    int64_t new_col = P();
    int64_t old_twips = P();
    int64_t new_twips = P();
    if (old_twips == -1 || new_twips == -1) {
        old_twips = old_col * 144;
        new_twips = new_col * 144;
    }
    if (old_twips < 0 || new_twips < 0) return;
    const int64_t margin = w_.left_margin;
    // Outside frames left_indent counts from the margin, so the part of the step left of it is cut
    // off. With a margin of 1440, a move from 0 to 2160 gives 720, not 2160.
    if (frame_depth_ == 0 && old_twips < margin && margin < new_twips) old_twips = margin;
    const int64_t step = new_twips - old_twips;
    w_.left_indent = ClampTwips(w_.left_indent + step);
    // first_indent is relative to left_indent. Taking the step off again keeps the first line in
    // place: a step of 720 after a soft line end gives left 720 and first -720, a hanging indent.
    if (text_started_ || soft_ends_ > 0) w_.first_indent = ClampTwips(w_.first_indent - step);
    // ParagraphEnd clears this flag and has the properties written anew, so that the indent does
    // not carry over to the next paragraph.
    SetParaFlags(kParaIndentsChanged);
    column_ = new_col;
}

// Indents both sides by the same amount, the second of each pair of values. The first of the pair
// can just cause the record to be refused, when it is negative.
void Scan::DoubleIndentRecord() {
    int64_t a = P();
    int64_t columns = P();
    int64_t b = P();
    int64_t twips = P();
    column_ = ClampTwips(column_ + columns);
    int64_t first_amount = b;
    int64_t second_amount = twips;
    if (b == -1 || twips == -1) {
        first_amount = a * 144;
        second_amount = columns * 144;
    }
    if (first_amount < 0 || second_amount < 0) return;
    w_.left_indent = ClampTwips(w_.left_indent + second_amount);
    w_.right_indent = ClampTwips(w_.right_indent + second_amount);
    if (text_started_ || soft_ends_ > 0) {
        w_.first_indent = ClampTwips(w_.first_indent - second_amount);
    }
    SetParaFlags(kParaIndentsChanged);
}

void Scan::FirstLineIndentRecord() {
    // From now on IndentReset, Indent and MarginRelease are passed over, since this record states
    // both the left and the first-line indent.
    first_line_indent_seen_ = true;
    int64_t start_col = P();
    int64_t end_col = P();
    int64_t start_twips = P();
    int64_t end_twips = P();
    w_.first_indent = ClampTwips(end_twips);
    // The blanks at the start of the text stand for the hanging part of the indent.
    if (start_col < end_col) {
        w_.blanks_to_drop = ClampTwips(end_col - start_col);
        w_.doc.writer_paragraph_pending = 1;
    } else {
        w_.blanks_to_drop = 0;
    }
    column_ = ClampTwips(column_ - start_col);
    if (start_twips < 0 || end_twips < 0) {
        w_.left_indent = ClampTwips(start_col * 144);
        w_.first_indent = ClampTwips((end_col - start_col) * 144);
    } else {
        const int64_t margin = w_.left_margin;
        int64_t left = start_twips - margin;
        // In a frame the position may or may not include the page margin. It is taken to do so
        // when it lies beyond both the margin and what its column accounts for: with margin 1440
        // and column 5 (limit 864), 2160 becomes 720, while 720 stays 720.
        if (frame_depth_ > 0) {
            left = start_twips > (start_col + 1) * 144 && start_twips > margin
                       ? start_twips - margin
                       : start_twips;
        }
        w_.left_indent = ClampTwips(left);
        w_.first_indent = ClampTwips(end_twips - start_twips);
    }
    SetParaFlags(kParaIndentsChanged);
}

void Scan::MarginReleaseRecord() {
    int64_t columns = P();
    int64_t twips = P();
    column_ = ClampTwips(column_ - columns);
    if (twips != -1) {
        w_.first_indent = ClampTwips(w_.first_indent - twips);
    } else if (columns >= 0) {
        w_.first_indent = ClampTwips(w_.first_indent - columns * 144);
    }
    int64_t stop = P();
    // A given stop overrides the amount just subtracted, as it is the exact place of the first
    // line. With margin 1440, left indent 720 and stop 1440 the first indent is -720.
    if (stop >= 0) {
        int64_t margin = frame_depth_ > 0 ? 0 : w_.left_margin;
        w_.first_indent = ClampTwips(stop - margin - w_.left_indent);
    }
}

void Scan::RightIndentRecord() {
    int64_t columns = P();
    int64_t twips = P();
    if (columns > 0 || twips > 0) {
        // Set, not added to, unlike the left indent. The next margins record in this scan is then
        // skipped, so that it does not move the right edge as well.
        w_.right_indent = ClampTwips(twips != -1 ? twips : columns * 144);
        SetParaFlags(kParaIndentsChanged);
        skip_next_margins_ = true;
    }
}

void Scan::TabLikeRecord(int code) {
    text_started_ = true;
    int kind = -1;
    int extra = -1;
    if (code == FlushRightBegin || code == CenterBegin) {
        kind = P();
        P();
        P();
        // The first byte behind them: a leader character, when the record carries one.
        extra = Peek();
    }
    const bool at_margin_or_centre =
        (code == FlushRightBegin && kind == kFlushRightAtMargin) || code == CenterBegin;
    const int64_t lm_col = w_.doc.left_margin_column;
    if (!at_margin_or_centre) {
        const RtfTabTable& tabs = w_.tabs;
        const int64_t from = (column_ - tab_base_col_) * 144;
        int found = -1;
        // Finds the first stop strictly right of the current column. Without one the tab counts as
        // a single column.
        for (int i = 0; i < tabs.count; ++i) {
            if (tabs.position[i] > from) {
                found = i;
                break;
            }
        }
        if (found == -1) {
            ++column_;
            return;
        }
        // A decimal or right-aligned tab while the stops read are of kind 'N' needs an aligned
        // stop of its own. The column before the tab and the kind, 'D' or 'R', are noted for it,
        // as long as the table has room.
        if (!other_kind_seen_ && (code == DecimalTab || code == FlushRightBegin) &&
            w_.auto_tab_count < kMaxAutoTabs) {
            RtfAutoTab& a = w_.auto_tabs[w_.auto_tab_count++];
            a.column = ClampTwips(column_);
            a.kind = code == DecimalTab ? 'D' : 'R';
            w_.doc.writer_paragraph_pending = 1;
            after_auto_tab_ = true;
        }
        // Rounds the stop to the nearest column: 1500 twips gives (1500 + 72) / 144 = 10. Stops
        // relative to the margin get the margin's column added.
        column_ = (tabs.position[found] + 72) / 144 + (w_.tab_base_flag == 1 ? lm_col : 0);
        limit_candidate_ = tabs.position[found > 0 ? found - 1 : 0];
        return;
    }
    // At the left margin nothing stands before it on the line, and after a soft end it is not on
    // the first line; neither needs a column noted.
    if (column_ == lm_col || soft_ends_ > 0) return;
    int32_t relative = ClampTwips(column_ - lm_col);
    // A margin release can bring the column left of the margin; 1 keeps the value apart from -1,
    // which means none.
    if (relative < 0) relative = 1;
    int32_t leader = extra > 32 ? extra : -1;
    if (code == FlushRightBegin) {
        // The first such record of the paragraph decides the column, while a later leader replaces
        // an earlier one. ParagraphEnd sets these fields back to -1.
        if (w_.right_col == -1) w_.right_col = relative;
        if (w_.tab_limit == -1) w_.tab_limit = limit_candidate_;
        if (leader != -1) w_.right_leader = leader;
    } else {
        if (w_.centre_col == -1) w_.centre_col = relative;
        if (w_.tab_limit == -1) w_.tab_limit = limit_candidate_;
        if (leader != -1) w_.centre_leader = leader;
    }
}

void Scan::MarginsRecord() {
    if (skip_next_margins_) {
        skip_next_margins_ = false;
        return;
    }
    if (!Outside()) return;
    if (w_.source_filter == kSourceWithOneMarginsRecord && w_.margins_record_seen) return;
    w_.margins_record_seen = true;
    P();
    P();
    int64_t left_col = P();
    int64_t right_col = P();
    int64_t left_twips = P();
    int64_t right_twips = P();
    int64_t left = left_twips != -1 ? left_twips : left_col * 144;
    // The right column is inclusive, hence the 1 added: column 74 gives 75 * 144 = 10800 twips
    // from the left page edge.
    int64_t right = right_twips != -1 ? right_twips : (std::min<int64_t>(right_col, 220) + 1) * 144;
    if (right < -1 || right > kRightEdgeLimit) right = kRightEdgeLimit;
    if (left_col < 0 || right_col < 0) return;
    RtfDocumentState& d = w_.doc;
    w_.left_margin = ClampTwips(left);
    w_.right_edge = ClampTwips(right);
    if (w_.shift_left == -1) {
        // Before the header: these are the document's page margins.
        d.writer_section_left = w_.left_margin;
        d.writer_section_right = w_.right_edge;
    } else if (w_.output_level == 0) {
        // Positive shifts narrow the text on either side: a section from 1440 to 10800 with new
        // margins 2160 and 10080 gives 720 for both.
        w_.shift_left = ClampTwips(left - d.writer_section_left);
        w_.shift_right = ClampTwips(d.writer_section_right - right);
        d.writer_paragraph_pending = 1;
    }
    d.writer_left_margin = w_.left_margin;
    d.writer_right_edge = w_.right_edge;
}

Step Scan::BreakRecord(int code) {
    if (code == ColumnsEnd) frame_depth_ = std::max(frame_depth_ - 1, 0);
    column_ = w_.doc.left_margin_column;
    if (row_seen_) {
        // A row ends the scan at the break of its last cell: with three cells, at the third break.
        ++cell_counter_;
        if (cell_counter_ >= row_cells_) return Step::End;
    } else if (in_table_) {
        // Inside a row each cell is a paragraph of its own: what the next cell holds is
        // read by the look-ahead its own break runs.
        return Step::End;
    }
    if (code != ColumnBreak && w_.columns_on) return Step::End;
    return Step::Go;
}

void Scan::SpaceBeforeRecord() {
    int32_t before = P();
    int32_t lines = P();
    // The rest of the record has to be read first, as the returns to take stand behind it. Run
    // does not see the RS taken here, so the depth is lowered by hand.
    QueueToRecordEnd(queue_);
    LowerDepth();
    w_.space_before = std::max(before, 0);
    // The blank lines that stood for the space are not needed: RTF states it.
    for (int32_t i = 0; i < lines; ++i) {
        // Returns taken here do not go into the queue and so are gone from the input. The first
        // record of another kind ends the taking.
        if (CodeTakeIf(HardReturn) != 0) break;
    }
}

void Scan::StyleBeginRecord() {
    QueueTextParam(queue_);
    int32_t number = P();
    int index = FindStyleIndex(number);
    if (index >= 0) {
        // Stored as the index plus 2; a style number that is not found gives -1.
        w_.style = index + 2;
        w_.doc.writer_paragraph_pending = 1;
    } else {
        w_.style = -1;
    }
}

void Scan::QueueWholeRecord() {
    int64_t level = 1;
    while (level > 0) {
        int byte = InByte();
        if (byte == -1) break;
        Keep(byte);
        if (byte == kEsc) ++level;
        if (byte == kRs) --level;
    }
    LowerDepth();
}

void Scan::PassedRecordDropped() {
    // Its parameters go for good; the RS given back closes the record head already kept.
    SkipToCodeEnd();
    UnreadByte(kRs);
}

void Scan::FontTableRecord() {
    // Read with the plain readers: the parameters are not given back, the record that the
    // text loop then meets is its head and RS alone.
    int32_t count = std::min(ParamDecRead(), kMaxListFonts);
    int32_t values = ParamDecRead();
    ParamHexRead();
    w_.list_font_count = 0;
    for (int32_t i = 0; i < count; ++i) {
        // Tests for the end of the record before each value, so that a short record does not make
        // the readers run into what follows. The RS is left for Run, which closes the record with
        // it.
        auto at_end = [] {
            int next = Peek();
            return next == kRs || next == -1;
        };
        if (at_end()) return;
        RtfListFont& font = w_.list_fonts[w_.list_font_count];
        font.number = ParamDecRead();
        if (at_end()) return;
        // The face name's characters of other code pages are kept as such, not as the code
        // page 437 forms behind them.
        const std::vector<TextChar> name = ReadRecordChars(kFontNameKept);
        std::copy(name.begin(), name.end(), font.name);
        font.name_length = static_cast<int32_t>(name.size());
        for (int32_t v = 2; v < values; ++v) {
            if (at_end()) return;
            ParamDecRead();
        }
        // Counted after the font's last value, so a font cut short by the record's end is left out
        // of the list.
        ++w_.list_font_count;
    }
}

// The shared tab readers take a record straight from the input. Its bytes are therefore read once
// to copy them to the look-ahead queue and then given back for the reader. The RS is left out of
// the copy, because the one given back at the end passes through Run, which keeps it and lowers
// the depth.
void Scan::TabRecord(int code) {
    int temp = QueueNew(kTabRecordQueueSize);
    if (temp == -1) return;  // passed over as bytes: the stops stay as they were
    for (;;) {
        int byte = InByte();
        if (byte == -1) break;
        QueuePut(byte, temp);
        if (byte == kRs) break;
        Keep(byte);
    }
    for (int byte = QueuePop(temp); byte != -1; byte = QueuePop(temp))
        UnreadByte(byte);
    QueueFree(temp);

    TabTable& shared = Tabs();
    shared.twips = 1;
    RtfTabTable& tabs = w_.tabs;
    if (code == TabStopTable) {
        ReadTabStopCodes(code);
        tabs.count = std::min<int32_t>(shared.count, kMaxTabStops);
        for (int i = 0; i < tabs.count; ++i) {
            tabs.position[i] = shared.positions[i];
            tabs.kind[i] = static_cast<uint8_t>(shared.kinds[i]);
            tabs.leader[i] = shared.leaders[i];
        }
        w_.tab_base_flag = 0;
    } else {
        scale_seen_ = true;
        int kind = 0;
        char kinds[kMaxTabStops];
        tabs.count =
            ReadRulerCode(&kind, nullptr, tabs.position, kinds, tabs.leader, nullptr, kMaxTabStops);
        for (int i = 0; i < tabs.count; ++i) {
            // Ruler stops of kind 'L' are stored as 'N', the kind that does not set
            // other_kind_seen_.
            tabs.kind[i] = kinds[i] == 'L' ? 'N' : static_cast<uint8_t>(kinds[i]);
        }
        w_.tab_base_flag = (kind & 1) == 0 ? 1 : 0;
    }
    tab_base_col_ = w_.tab_base_flag == 1 ? w_.doc.left_margin_column : 0;
    for (int i = 0; i < tabs.count; ++i) {
        if (tabs.kind[i] != 'N') other_kind_seen_ = true;
    }
    w_.doc.writer_paragraph_pending = 1;
    UnreadByte(kRs);
}

void Scan::PageRecord(int code) {
    RtfDocumentState& d = w_.doc;
    // At output level 0 the handlers write a changed value at once: no section.
    const bool sections = w_.output_level != 0;
    int64_t v[5];
    // The number of parameters up to the one in twips, which is the last in each of these records.
    int wanted = code == PageLength ? 5 : code == TopMargin ? 3 : 2;
    for (int i = 0; i < wanted; ++i)
        v[i] = P();
    switch (code) {
        case PageLength: {
            // Without twips, lengths down the page count 240 a line and widths 144 a column: 66
            // lines give 15840, 85 columns give 12240.
            int64_t length = v[4] != -1 ? v[4] : v[2] * 240;
            if (length > 0) d.writer_page_length = ClampTwips(length);
            // A written value of -1 means that nothing has gone out yet, so the new length can
            // still be part of the first properties and needs no new section.
            if (sections && d.writer_page_length_written != -1) MarkSectionPending(0, 0);
            break;
        }
        case PageWidth: {
            int64_t width = v[1] != -1 ? v[1] : v[0] * 144;
            if (width > 0) d.writer_page_width = ClampTwips(width);
            if (sections && d.writer_page_width_written != -1) MarkSectionPending(0, 0);
            break;
        }
        case TopMargin: {
            int64_t top = v[2] != -1 ? v[2] : v[1] * 240;
            if (top >= 0) w_.top_margin = ClampTwips(top);
            if (sections && w_.top_written != -1) MarkSectionPending(0, 0);
            break;
        }
        default: {
            int64_t bottom = v[1] != -1 ? v[1] : v[0] * 240;
            if (bottom >= 0) w_.bottom_margin = ClampTwips(bottom);
            if (sections && w_.bottom_written != -1) MarkSectionPending(0, 0);
            break;
        }
    }
}

}  // namespace

int ParagraphLookAhead(int mode) {
    RtfWriterState& w = Writer();
    // Made at the first call and kept for later ones. When it cannot be had, nothing is read and
    // the state stays as it was.
    if (w.lookahead_queue == -1) {
        w.lookahead_queue = QueueNew(kLookAheadQueueSize);
        if (w.lookahead_queue == -1) return 0;
    }
    const int32_t old_left = w.left_indent;
    const int32_t old_right = w.right_indent;
    const int32_t old_first = w.first_indent;
    // A new paragraph starts without indents, so its records build them from zero; after a break
    // the scan goes on from the current ones.
    if (mode != kLookAheadAfterBreak) {
        w.left_indent = w.right_indent = w.first_indent = 0;
        w.auto_tab_count = 0;
    }

    Scan scan(mode, w.lookahead_queue);
    scan.Run();

    // Everything read goes back, newest first, so the input reads on from where it was.
    for (int byte = QueuePop(w.lookahead_queue); byte != -1; byte = QueuePop(w.lookahead_queue)) {
        UnreadByte(byte);
    }
    // The comparison with the old values catches indents that went back to 0: after a paragraph
    // indented by 720, one without an indent must still be written, or RTF would carry the 720 on.
    if (w.left_indent != 0 || w.right_indent != 0 || w.first_indent != 0 ||
        w.left_indent != old_left || w.right_indent != old_right || w.first_indent != old_first ||
        w.space_before != 0 || w.doc.space_after != 0 || w.centre_col != -1 || w.right_col != -1) {
        w.doc.writer_paragraph_pending = 1;
    }
    return 0;
}

int FreeLookAheadQueue() {
    RtfWriterState& w = Writer();
    if (w.lookahead_queue != -1) QueueFree(w.lookahead_queue);
    // Makes a second call harmless and lets a later look-ahead make a new queue.
    w.lookahead_queue = -1;
    return 0;
}

}  // namespace pvx
