/*
 * Turns text box objects into frames that are gathered in a queue while the sheets are read, then
 * copied to the output and freed at the end. ReadTextBox finishes its checks before it redirects
 * the output, so between push and pop everything written belongs to the frame, and a return added
 * there must pop first. The attributes of the collected frames are tracked in text_box_said, apart
 * from those of the main output, because the frames land elsewhere in the document.
 */
#include "reader/text_boxes.h"

#include <algorithm>
#include <string>

#include "output/output_queue_stack.h"
#include "pvx/catalogue.h"
#include "pvx/codepage.h"
#include "pvx/exit_code.h"
#include "pvx/queue.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "pvx/warnings.h"
#include "reader/fonts.h"
#include "reader/record_input.h"
#include "reader/text_code_page.h"
#include "writer/sheet_output.h"

namespace pvx::excel {
namespace {

constexpr int kObjectFields = 30;   // the fields every OBJ record has
constexpr int kTextBoxFields = 32;  // and those of a text box
constexpr int kTextBoxType = 6;
constexpr int kLeastRuns = 16;  // two font runs: the first and the one ending the text
constexpr int kRunBytes = 8;
constexpr int32_t kCollectionBlock = 300;
constexpr int kLineFeed = 10;
constexpr int kNoSheetNumbers = 0xFFFF;
constexpr int32_t kFrameHeight = 4320;
constexpr char kNoCollection[] = "the text boxes could not be collected";
constexpr char kBoxesNested[] = "a text box could not be collected and was left out";

enum BoxAlignment { kBoxCentre = 2, kBoxRight = 3 };

// Writes a box's text in pieces, so that font changes can go between them, and wraps every line in
// the codes of its alignment. It keeps a reference to the text, which must outlive it. Positions
// count bytes of that text.
class BoxText {
  public:
    BoxText(ExcelRun& r, const std::string& text, int alignment, int32_t width)
        : r_(r), text_(text), alignment_(alignment), width_(width) {}

    // The characters up to position end (at most the text's end); the last line ends with
    // the text.
    void WriteUpTo(size_t end) {
        end = std::min(end, text_.size());
        for (; written_ < end; ++written_) {
            const int c = static_cast<unsigned char>(text_[written_]);
            LineStart();
            if (c == kLineFeed) {
                EndLine();
            } else if (c < 32 || c >= 128) {
                // Only 32 to 127 goes out as a plain byte; what the other bytes mean depends on
                // the code page, so they go with it.
                CharOut(c, r_.text_code_page);
            } else {
                OutByte(c);
            }
            last_ = c;
        }
        // A font run may stand at the text's end, and ReadTextBox then calls once more with the
        // same end; ended_ keeps the last line from being closed twice. A text that ends in a line
        // feed has closed its line already, so "ab" with or without one gets a single hard return.
        if (written_ == text_.size() && !ended_) {
            ended_ = true;
            if (last_ != kLineFeed) EndLine();
        }
    }

  private:
    void LineStart() {
        // Waits for the line's first character, so no alignment is opened after the last line.
        if (!line_start_) return;
        line_start_ = false;
        if (alignment_ == kBoxRight) {
            CodeBegin(codes::FlushRightBegin);
            ParamDecWord(10);
            ParamDecWord(width_);
            ParamDecWord(0);
            CodeEnd();
        } else if (alignment_ == kBoxCentre) {
            CodeBegin(codes::CenterBegin);
            ParamDecWord(0);
            ParamDecWord(width_ / 2);
            ParamDecWord(0);
            CodeEnd();
        }
    }

    void EndLine() {
        // Has an effect only for an empty text, where no character has opened the line; the end
        // code below would otherwise have no beginning.
        LineStart();
        if (alignment_ == kBoxRight) CodeBare(codes::FlushRightEnd);
        if (alignment_ == kBoxCentre) CodeBare(codes::CenterEnd);
        CodeBare(codes::HardReturn);
        line_start_ = true;
    }

    ExcelRun& r_;
    const std::string& text_;
    const int alignment_;
    const int32_t width_;
    size_t written_ = 0;
    int last_ = -1;
    bool line_start_ = true;
    bool ended_ = false;
};

// The width comes in columns and is turned back into the output's units here. The height is the
// same for every box, as the record's own size is not used.
void FrameBegin(int32_t width) {
    CodeBegin(codes::FrameBegin);
    ParamHexByteUs(0);
    for (int32_t v : {0, 4, 0, 0, 0})
        ParamDecWord(v);
    ParamDecWord(width * kTwipsPerColumn);
    ParamDecWord(kFrameHeight);
    for (int i = 0; i < 6; ++i)
        ParamDecWord(0);
    ParamHexWord(0x1111);
    ParamDecWord(0);
    ParamDecWord(0);
    CodeEnd();
}

// The box's font runs' attributes, in the collection's own account of what it last said.
void BoxFont(ExcelRun& r, int index) {
    SetCellFont(r, index);
    WriteAttributeChanges(r, r.cell_font, r.text_box_said);
}

}  // namespace

void ReadTextBox(ExcelRun& r) {
    // The binary sheet structure has no place for them.
    if (r.out.mode == kModeBinary) return;
    // The fields up to the anchor cell lie within these 30 bytes, so they can be read before the
    // object's type is known to be a text box.
    if (static_cast<int>(r.record.bytes.size()) < kObjectFields) return;
    const SheetOutput& o = r.out;
    const int32_t width =
        (o.right_margin + 72) / kTwipsPerColumn - (o.left_margin + 72) / kTwipsPerColumn;
    RecordCursor in(r.record);
    in.Skip(4);
    const int type = in.U16();
    in.Skip(4);
    const int left_column = in.U16();
    in.Skip(2);
    const int top_row = in.U16();
    in.Skip(14);
    const int sheet = r.biff_level == kBiff5 ? r.sheet_index : kNoSheetNumbers;
    // The box is in or out of the range by its top left cell alone.
    if (!CellInRange(r, top_row, left_column, sheet)) return;
    if (type != kTextBoxType || in.Remaining() < kTextBoxFields) return;
    in.Skip(10);
    const int length = in.U16();
    if (length == 0) return;
    in.Skip(2);
    int runs = in.U16();
    if (runs < kLeastRuns) return;
    in.Skip(4);
    // The alignment is in bits 1 to 3: a word of 4 gives 2, centred.
    const int alignment = in.U16() >> 1 & 7;
    in.Skip(10);
    // runs is a length in bytes, not a count: 16 means two font runs. A record too short for its
    // text and runs is dropped before anything is written.
    if (in.Remaining() < length + runs) return;
    const std::string text = CarriedText(r, in.Bytes(length));
    // The font runs begin at an even offset, so a text of 5 bytes is followed by a filler byte.
    if ((length & 1) != 0) in.Skip(1);

    // The queue is made by the first box that passes the checks; without one it stays negative,
    // and WriteTextBoxes has nothing to do.
    if (r.text_box_queue < 0) {
        r.text_box_queue = QueueNew(kCollectionBlock);
        if (r.text_box_queue < 0) Fail(kExitNoMemory, kNoCollection);
    }
    if (PushOutputQueue(r.text_box_queue) == 0) {
        PopOutputQueue();  // takes the refusal off the stack's count
        Warn(kExitWarningDamaged, kBoxesNested);
        return;
    }
    // Sets a known font before the first run; the runs below then write changes against it.
    BoxFont(r, 0);
    FrameBegin(width);
    if (alignment == kBoxRight) CodeBare(codes::JustifyRight);
    if (alignment == kBoxCentre) CodeBare(codes::JustifyCenter);
    BoxText box(r, text, alignment, width);
    for (; runs >= kRunBytes; runs -= kRunBytes) {
        const int first = in.U16();
        const int font = in.U16();
        in.Skip(4);
        // The text before a run's position still belongs to the previous font, so it goes out
        // before the change. With runs at 0 and 5, the first call writes nothing and the second
        // writes characters 0 to 4.
        box.WriteUpTo(static_cast<size_t>(first));
        BoxFont(r, font);
    }
    box.WriteUpTo(text.size());
    if (alignment == kBoxCentre || alignment == kBoxRight) CodeBare(codes::JustifyLeft);
    CodeBare(codes::FrameEnd);
    CodeBare(codes::HardReturn);
    PopOutputQueue();
}

void WriteTextBoxes(ExcelRun& r) {
    if (r.text_box_queue < 0) return;
    // The frames begin from the default attributes, as the collection assumed.
    if (r.out.mode != kModePlaced) WriteAttributeChanges(r, DefaultCellFont(), r.out.said);
    uint8_t block[1024];
    for (int32_t n; (n = QueueGetBytes(r.text_box_queue, block, sizeof block)) > 0;)
        OutBytes(kNoFile, block, n);
    QueueFree(r.text_box_queue);
    // Marks the collection as gone, so a second call does nothing.
    r.text_box_queue = -1;
}

}  // namespace pvx::excel
