/*
 * Turns a sheet's header or footer text, with its & codes, into word-processing codes collected in
 * an output queue of its own. ReadHeaderFooter picks the default font, creates the queue and makes
 * it the current output, and a HeaderText then walks the text once and writes as it goes. The
 * result is a three-column layout in which the left, centre and right sections are reached by
 * column breaks. The queue numbers stay in the run, negative meaning none, until DropHeaderFooter
 * frees them.
 */
#include "reader/header_footer.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "output/output_queue_stack.h"
#include "pvx/catalogue.h"
#include "pvx/codepage.h"
#include "pvx/queue.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "reader/fonts.h"
#include "reader/record_input.h"
#include "reader/text_code_page.h"
#include "writer/sheet_output.h"

namespace pvx::excel {
namespace {

constexpr int kHeaderRecord = 0x14;
constexpr int32_t kCollectionBlock = 300;
constexpr char kNoFontName[] = "Times Roman";
constexpr int kLineFeed = 10;
constexpr int kMostPoints = 1638;  // a size in twips holds 16 bits
// The pictures of the date and the time, and the values a DateTime record carries.
constexpr uint8_t kDatePicture[] = {0x32, 0x2F, 0x31, 0x2F, 0x35};
constexpr uint8_t kTimePicture[] = {0x38, 0x3A, 0x39, 0x20, 0x30};
constexpr int kDateTimeValues = 30;

// Sections of the text: none yet, left, centre, right; each is a column of the layout.
enum Section { kNone = 0, kLeft = 1, kCentre = 2, kRight = 3 };

// A one-pass writer: Write is called once, because the read position and the open font, line and
// attribute states are not reset. It keeps a view of the text, so the caller's string must outlive
// it.
class HeaderText {
  public:
    // The face parameter is moved from, so face_ copies default_face_ instead. That works because
    // default_face_ is declared before face_ and members are initialised in declaration order.
    HeaderText(ExcelRun& r, std::string_view text, std::string face, int32_t size)
        : r_(r),
          text_(text),
          default_face_(std::move(face)),
          default_size_(size),
          face_(default_face_),
          size_(size) {
        // Adding 72 rounds twips to the nearest tenth of an inch (144 twips). Margins at 1440 and
        // 10800 give left_ 10 and a right edge of 75, so third_ is 65 / 3 = 21.
        left_ = (r.out.left_margin + 72) / kTwipsPerColumn;
        const int32_t right = (r.out.right_margin + 72) / kTwipsPerColumn;
        third_ = (right - left_) / 3;
    }

    void Write() {
        FontChange(default_face_, default_size_);
        WriteColumns();
        while (at_ < text_.size()) {
            const int c = Next();
            if (c == '&')
                Code();
            else
                Character(c);
        }
        // Needed for an empty text as well: the columns are already open and have to be ended.
        Finish();
    }

  private:
    // Bytes are widened as unsigned, so 0xFF reads as 255 and cannot be mistaken for the -1 that
    // marks the end.
    int Next() { return at_ < text_.size() ? static_cast<unsigned char>(text_[at_++]) : -1; }
    int Peek() const { return at_ < text_.size() ? static_cast<unsigned char>(text_[at_]) : -1; }

    void FontChange(const std::string& face, int32_t size) {
        CodeBegin(codes::FontChange);
        ParamDecWord(0);
        ParamDecWord(0);
        // 2400 / size rounded to nearest: 240 twips (12 points) give 10, 200 twips give 12. The
        // size must not be 0, which is why Size ignores a zero and ReadHeaderFooter replaces a
        // height that is not positive.
        ParamDecWord((size / 2 + 2400) / size);
        ParamDecWord(FontNumber(r_, face.c_str()));
        ParamDecWord(size);
        ParamText(face.c_str());
        CodeEnd();
    }

    // Three columns a third of the text width each, in tenths of an inch and in twips.
    void WriteColumns() {
        CodeBegin(codes::ColumnDefinition);
        ParamHexByteUs(0x02);
        ParamDecWord(3);
        for (int scale : {1, kTwipsPerColumn}) {
            // Each column ends one unit before the next begins: with left_ 10 and third_ 21 they
            // are 10-30, 31-51 and 52-72.
            for (int k = 0; k < 3; ++k) {
                ParamDecWord((left_ + k * third_) * scale);
                ParamDecWord((left_ + (k + 1) * third_ - 1) * scale);
                ParamDecWord(0);
            }
        }
        CodeEnd();
        CodeBare(codes::ColumnsBegin);
    }

    // Font codes only mark a change; it is written when something needs the font. A face code
    // followed directly by a size code so gives one FontChange instead of two.
    void PendingFont() {
        if (!font_pending_) return;
        font_pending_ = false;
        FontChange(face_, size_);
    }

    // Text before any section code is centred.
    void EnterSection() {
        // With no section entered yet the column is still the left one, so a single break reaches
        // the centre.
        if (section_ != kNone) return;
        CodeBare(codes::ColumnBreak);
        column_ = kCentre;
        section_ = kCentre;
        CodeBare(codes::JustifyCenter);
    }

    // Opens the centring or flush-right code at the first output of a line. Left-aligned lines
    // need no such code, but the flag is cleared for them too.
    void LineStart() {
        if (!line_start_) return;
        line_start_ = false;
        if (section_ == kCentre) {
            CodeBegin(codes::CenterBegin);
            ParamDecWord(0);
            ParamDecWord(third_ / 2);
            ParamDecWord(0);
            CodeEnd();
        } else if (section_ == kRight) {
            CodeBegin(codes::FlushRightBegin);
            ParamDecWord(10);
            ParamDecWord(third_);
            ParamDecWord(0);
            CodeEnd();
        }
    }

    // The end of a centred or flush-right line that is open.
    void CloseLine() {
        // Nothing is open at a line start, so no end code is written. The flag is left alone:
        // callers that go on writing set line_start_ again themselves.
        if (line_start_) return;
        if (section_ == kCentre) CodeBare(codes::CenterEnd);
        if (section_ == kRight) CodeBare(codes::FlushRightEnd);
    }

    void Character(int c) {
        PendingFont();
        EnterSection();
        LineStart();
        // Centring and flush right hold for one line, so the pair is closed before the return and
        // the next output opens a new one. An empty line still gets its pair.
        if (c == kLineFeed) {
            CloseLine();
            CodeBare(codes::HardReturn);
            line_start_ = true;
            return;
        }
        Put(c);
    }

    void Put(int c) {
        if (c < 32 || c >= 128)
            CharOut(c, r_.text_code_page);
        else
            OutByte(c);
    }

    void PutText(std::string_view text) {
        for (char c : text)
            Put(static_cast<unsigned char>(c));
    }

    void AttributesOff() {
        if (bold_) CodeBare(codes::BoldOff);
        if (italic_) CodeBare(codes::ItalicOff);
        if (double_underline_) CodeBare(codes::DoubleUnderlineOff);
        bold_ = italic_ = double_underline_ = false;
    }

    void DefaultFont() {
        if (face_ == default_face_ && size_ == default_size_) return;
        face_ = default_face_;
        size_ = default_size_;
        font_pending_ = false;
        FontChange(face_, size_);
    }

    // Sections go from left to right: a later one moves on by column breaks, an earlier one
    // stays in the column reached.
    void MoveTo(Section target, int justify) {
        // Comes before section_ changes, since the end code depends on the section being left.
        CloseLine();
        // From column 1, &R writes two breaks. With &R before &C the column is already 3, so no
        // break is written and the centred text shares the third column.
        for (int k = column_; k < target; ++k)
            CodeBare(codes::ColumnBreak);
        column_ = std::max<int>(column_, target);
        section_ = target;
        CodeBare(justify);
        line_start_ = true;
    }

    void Toggle(bool& on, int on_code, int off_code) {
        on = !on;
        CodeBare(on ? on_code : off_code);
    }

    void Code() {
        int c = Next();
        // A lone & at the end of the text writes nothing.
        if (c < 0) return;
        if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
        const bool digit = c >= '0' && c <= '9';
        // Face and size codes are exempt because they change the pending font themselves; writing
        // it here would put out a font that is replaced at once.
        if (c != '"' && !digit) PendingFont();
        // Attributes and font go back to the default before MoveTo closes the line, so their codes
        // fall inside the section they belong to. &L does not reset them.
        if (c == 'C' || c == 'R') {
            AttributesOff();
            DefaultFont();
        } else if (c != 'L') {
            EnterSection();
            LineStart();
        }
        if (digit) {
            Size(c);
            return;
        }
        switch (c) {
            case '"':
                Face();
                break;
            case '&':
                // Put is enough here: the pending font, section and line start were dealt with
                // above.
                Put('&');
                break;
            case 'A':
                SheetName();
                break;
            case 'B':
                Toggle(bold_, codes::BoldOn, codes::BoldOff);
                break;
            case 'C':
                MoveTo(kCentre, codes::JustifyCenter);
                break;
            case 'D':
                DateTime(kDatePicture);
                break;
            case 'E':
                Toggle(double_underline_, codes::DoubleUnderlineOn, codes::DoubleUnderlineOff);
                break;
            case 'F':
                FileName();
                break;
            case 'I':
                Toggle(italic_, codes::ItalicOn, codes::ItalicOff);
                break;
            case 'L':
                CloseLine();
                section_ = kLeft;
                line_start_ = true;
                CodeBare(codes::JustifyLeft);
                break;
            case 'N':
                CodeBare(codes::PageCount);
                break;
            case 'P':
                CodeBare(codes::PageNumber);
                break;
            case 'R':
                MoveTo(kRight, codes::JustifyRight);
                break;
            case 'T':
                DateTime(kTimePicture);
                break;
            // Unknown letters are dropped together with their &.
            default:
                break;
        }
    }

    // &"face,style": a face (an empty one is the default) and the style words after it.
    void Face() {
        std::string name;
        int end = Next();
        for (; end >= 0 && end != '"' && end != ','; end = Next())
            name.push_back(static_cast<char>(end));
        if (name.empty()) {
            face_ = default_face_;
        } else {
            // The name is cut to the length the font list takes and registered now, ahead of the
            // FontChange that asks for its number.
            face_ = name.substr(0, kFontNameBytes);
            AddFontName(r_, face_.c_str());
        }
        font_pending_ = true;
        // In "Arial,Bold Italic" the comma leads to Bold, the space to Italic, and the closing
        // quote ends the loop. Words match exactly; others, such as Regular, are passed over.
        // Setting the flags lets AttributesOff end these styles later.
        while (end == ',' || end == ' ') {
            std::string word;
            for (end = Next(); end >= 0 && end != '"' && end != ' '; end = Next())
                word.push_back(static_cast<char>(end));
            if (word == "Bold") {
                CodeBare(codes::BoldOn);
                bold_ = true;
            } else if (word == "Italic") {
                CodeBare(codes::ItalicOn);
                italic_ = true;
            }
        }
    }

    // &12: the size in points; 0 keeps the size.
    void Size(int first) {
        // All digits that follow belong to the size, so &12 gives 240 twips. The cap is applied at
        // every digit, which keeps long digit runs from overflowing; 1638 * 20 = 32760 still fits
        // a signed 16-bit value.
        int points = first - '0';
        while (Peek() >= '0' && Peek() <= '9')
            points = std::min(points * 10 + Next() - '0', kMostPoints);
        if (points > 0) size_ = points * 20;
        font_pending_ = true;
    }

    void SheetName() {
        // A negative index counts as the first sheet, so -1 and 0 both give Sheet1 and 2 gives
        // Sheet3. Files of other levels give Sheet1.
        const int number = r_.biff_level == kBiff5 ? std::max(r_.sheet_index, 0) + 1 : 1;
        PutText("Sheet" + std::to_string(number));
    }

    void DateTime(const uint8_t (&picture)[5]) {
        CodeBegin(codes::DateTime);
        for (int i = 0; i < kDateTimeValues; ++i)
            ParamHexByteUs(i < 5 ? picture[i] : 0);
        CodeEnd();
    }

    // The document's file name without its folders, in capitals.
    void FileName() {
        const std::string& source = r_.source;
        // C:\docs\plan.xls comes out as PLAN.XLS; a source without any separator is taken whole.
        const size_t cut = source.find_last_of("\\/:");
        const std::string_view name =
            std::string_view(source).substr(cut == std::string::npos ? 0 : cut + 1);
        for (char ch : name) {
            // Put is not used, because bytes above 127 in a file name go out in the Windows code
            // page rather than the text's own. Only a to z are capitalised.
            const int c = static_cast<unsigned char>(ch);
            if (c >= 32 && c <= 127) {
                OutByte(c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c);
            } else if (c < 32) {
                CodeBegin(codes::ControlCharacter);
                ParamHexByteUs(c);
                CodeEnd();
            } else {
                CharOut(c, kCodePageWindows);
            }
        }
    }

    void Finish() {
        const Section last = section_;
        AttributesOff();
        DefaultFont();
        CloseLine();
        // Leaves the columns not yet used and the last one: three breaks from column 1, one from
        // column 3.
        for (int k = column_; k < 4; ++k)
            CodeBare(codes::ColumnBreak);
        CodeBare(codes::ColumnsEnd);
        // Brings justification back to left, so that the last section's setting does not carry on
        // behind the columns.
        if (last == kCentre || last == kRight) CodeBare(codes::JustifyLeft);
    }

    ExcelRun& r_;
    std::string_view text_;
    size_t at_ = 0;
    const std::string default_face_;
    const int32_t default_size_;
    std::string face_;
    int32_t size_;
    int32_t left_ = 0;
    int32_t third_ = 0;
    Section section_ = kNone;
    int column_ = kLeft;  // the column reached, 1-3
    bool line_start_ = true;
    bool font_pending_ = false;
    bool bold_ = false;
    bool italic_ = false;
    bool double_underline_ = false;
};

}  // namespace

void ReadHeaderFooter(ExcelRun& r) {
    RecordCursor in(r.record);
    const int length = in.U8();
    const std::string stored = CarriedText(r, in.Bytes(length));
    std::string face = kNoFontName;
    int32_t size = kDefaultFontSize;
    if (!r.fonts.empty()) {
        // The first font of the workbook is the default; its name ends at the first zero byte or
        // at kFontNameBytes.
        face = r.fonts[0].face.substr(0, strnlen(r.fonts[0].face.c_str(), kFontNameBytes));
        size = r.fonts[0].height > 0 ? r.fonts[0].height : kDefaultFontSize;
    }
    // Done before the early returns, so the default font is registered even when the record is
    // empty or not used.
    AddFontName(r, face.c_str());
    if (length == 0) return;
    int& queue = r.record.type == kHeaderRecord ? r.header_queue : r.footer_queue;
    if (queue >= 0) return;  // the sheet's first one stands
    // A failed creation leaves the number negative, which counts as no header or footer.
    queue = QueueNew(kCollectionBlock);
    if (queue < 0) return;
    if (PushOutputQueue(queue) == 0) {
        PopOutputQueue();  // takes the refusal off the stack's count
        QueueFree(queue);
        queue = -1;
        return;
    }
    // Everything HeaderText writes goes to the queue just pushed; the pop after it gives output
    // back to the previous destination.
    HeaderText(r, stored, face, size).Write();
    PopOutputQueue();
}

void DropHeaderFooter(ExcelRun& r) {
    for (int* queue : {&r.header_queue, &r.footer_queue}) {
        // Resetting the number makes a second call harmless and lets the next header or footer
        // record be taken.
        if (*queue >= 0) QueueFree(*queue);
        *queue = -1;
    }
}

}  // namespace pvx::excel
