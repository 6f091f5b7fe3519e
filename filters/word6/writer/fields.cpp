/*
 * Turns field records of the input into Word fields in the text and later writes the tables that
 * locate their marks. HandleFieldCode picks a reader for the record, which takes its parameters,
 * composes the instructions and lets a FieldWriter put marks and text, switching the character run
 * between them. Fields other than hidden entries also leave a FieldRecord in the list of the text
 * they stand in, kept in the shared writer state. WriteFieldTables turns these lists into tables
 * once the text is finished, since it needs the text lengths and the end of the text.
 */
#include "writer/fields.h"

#include <string>

#include "pvx/catalogue.h"
#include "pvx/codepage.h"
#include "pvx/options.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "word6_shared.h"
#include "writer/bookmarks.h"
#include "writer/document_stream.h"
#include "writer/input.h"
#include "writer/style_sheet.h"
#include "writer/text_driver.h"
#include "writer/writer_main.h"
#include "writer/writer_state.h"

namespace word6::writer {
namespace {

namespace c = pvx::codes;

constexpr int kBeginMark = 19, kSeparatorMark = 20, kEndMark = 21;
// The flags a field starts with; a separator adds 0x80, giving 0x8C. They go out beside the end
// mark in the field table.
constexpr int32_t kResultDirtyEdited = 0x0C;
constexpr int32_t kHasSeparator = 0x80;
constexpr int kNameBuffer = 101;
constexpr int kResultBuffer = 11;
constexpr int kPathBuffer = 513;
constexpr size_t kMostBookmarkName = 40;

// Word field types.
constexpr int kFieldRef = 3, kFieldNumPages = 26, kFieldDate = 31, kFieldPage = 33,
              kFieldFormula = 34, kFieldPageRef = 37, kFieldIncludePicture = 67,
              kFieldIncludeText = 68;

// The date picture characters of the digits 0 to 9.
constexpr const char* kDateParts[] = {"AM/PM", "DD",   "MM", "MMMM", "YYYY",
                                      "YY",    "DDDD", "HH", "hh",   "mm"};

// The kinds are 0 main text, 1 headers, 2 footnotes and 3 annotations, as WriteFieldTables uses
// them; another value ends the export.
std::vector<FieldRecord>& FieldsOf(int kind) {
    if (kind < 0 || kind > 3) Word6ExportAbort(5);
    return W().fields[kind];
}

// Separator and end stay -1 until their marks are written; WriteTable leaves out a separator that
// is still -1.
void FieldBegin(int32_t position, int32_t type, int kind) {
    FieldsOf(kind).push_back({position, -1, -1, type, kResultDirtyEdited});
}

// The separator goes to the latest record, as does the end in FieldEnd. Fields of one text
// therefore must not nest: an inner field would take the marks of the outer one.
void FieldSeparator(int32_t position, int kind) {
    std::vector<FieldRecord>& f = FieldsOf(kind);
    if (f.empty()) return;
    f.back().separator = position;
    f.back().flags |= kHasSeparator;
}

void FieldEnd(int32_t position, int kind) {
    std::vector<FieldRecord>& f = FieldsOf(kind);
    if (!f.empty()) f.back().end = position;
}

void PutString(const std::string& text) {
    // Unsigned, so that characters above 127 reach PutText as 128 to 255 and not as negative
    // numbers.
    for (unsigned char ch : text)
        PutText(ch);
}

// One field being written: the properties of the run in progress, of the text around the
// field, and of its marks.
class FieldWriter {
  public:
    // The copy of char_written is taken after the two calls, so it holds the properties they
    // leave. The text kind is kept from here on, so all marks of the field go to one list.
    FieldWriter() {
        TakeFirstSection();
        SettleCharacterRun();
        WriterState& w = W();
        w.inside_paragraph = 1;
        written_ = w.char_written;
        current_ = written_;
        mark_ = written_;
        mark_.special = 1;
        kind_ = w.subdoc_kind;
    }

    // Leaves the run in the mark's properties, so End can follow at once when there is no result;
    // a result has to be enclosed in ResultBegins and ResultEnds. Each position is recorded before
    // its mark is put, so that it is the mark's own.
    void Begin(int32_t type, const std::string& instructions) {
        RunTo(current_, mark_);
        FieldBegin(W().position, type, kind_);
        PutText(kBeginMark);
        RunTo(current_, written_);
        PutString(instructions);
        RunTo(current_, mark_);
        FieldSeparator(W().position, kind_);
        PutText(kSeparatorMark);
    }
    // The result follows in the text's properties.
    void ResultBegins() { RunTo(current_, written_); }
    void ResultEnds() { RunTo(current_, mark_); }
    void End() {
        FieldEnd(W().position, kind_);
        PutText(kEndMark);
        RunTo(current_, written_);
    }

    // An entry of a table of contents or an index: hidden, and without a field record.
    void HiddenEntry(const std::string& instructions) {
        CharacterProperties hidden_mark = mark_;
        hidden_mark.field_vanish.Set(1);
        CharacterProperties hidden_text = hidden_mark;
        hidden_text.special = 0;
        RunTo(current_, hidden_mark);
        PutText(kBeginMark);
        RunTo(current_, hidden_text);
        PutString(instructions);
        RunTo(current_, hidden_mark);
        PutText(kEndMark);
        RunTo(current_, written_);
    }

  private:
    CharacterProperties written_, current_, mark_;
    int kind_ = 0;
};

void PlainField(int32_t type, const std::string& instructions, const std::string& result = "") {
    FieldWriter f;
    f.Begin(type, instructions);
    if (!result.empty()) {
        f.ResultBegins();
        PutString(result);
        f.ResultEnds();
    }
    f.End();
}

// The buffer starts as NULs, and returning c_str() copies only up to the first of them, so the
// padding does not get into the field.
std::string ReadText(int size) {
    std::string buffer(static_cast<size_t>(size), '\0');
    ReadIrText(buffer.data(), size);
    return buffer.c_str();
}

// The parameters come in the order kind, what, name, and the name is read whatever the kind.
// Bookmarks and the references to them pass through the same WordBookmarkName, so their names
// still match. Only a page reference has a further parameter, the page text shown as its result.
void CrossReference() {
    const int kind = pvx::ParamHexRead();
    const int what = pvx::ParamDecRead();
    const std::string name = WordBookmarkName(ReadText(kNameBuffer).c_str());
    const int32_t position = W().position;
    switch (kind) {
        case 0:
            if (what == 0) {
                const std::string result = ReadText(kResultBuffer);
                PlainField(kFieldPageRef, " PAGEREF " + name + " ", result);
            } else if (what == 10) {
                PlainField(kFieldRef, " REF " + name + " ");
            }
            break;
        case 1:
            BookmarkStart(name, position);
            break;
        case 2:
            BookmarkEnd(name, position);
            break;
        case 3:
            BookmarkPoint(name, position);
            break;
        default:
            break;
    }
}

void DateTime() {
    std::string picture;
    for (;;) {
        const int v = pvx::ParamHexRead();
        // A missing value or a zero ends the picture. The values 31, 2F, 32, 2F, 34 (hex) give
        // "DD/MM/YYYY": digits select a part, other characters stand for themselves.
        if (v <= 0) break;
        if (v >= '0' && v <= '9')
            picture += kDateParts[v - '0'];
        else
            picture += static_cast<char>(v & 0xFF);
    }
    PlainField(kFieldDate, " DATE \\@ \"" + picture + "\" ");
}

void FileField(int32_t type, const char* instruction) {
    const std::string name = ReadText(kPathBuffer);
    std::string path;
    pvx::OutputFilePath(W().document_path.c_str(), name.c_str(), path);
    std::string quoted;
    for (char ch : path) {
        quoted += ch;
        // A backslash is special inside Word field instructions, so C:\a.bmp has to be written as
        // C:\\a.bmp.
        if (ch == '\\') quoted += '\\';
    }
    PlainField(type, std::string(" ") + instruction + " \"" + quoted + "\" ");
}

// A character record inside a sum's result, its letters read: the character, or -1.
int ResultCharacter(int code) {
    const int target = TextCodePage();
    if (code == c::CodePageCharacter) return pvx::ReadForeignChar(code, target);
    // The record is consumed before the value is checked, so a rejected character leaves nothing
    // behind in the input.
    const int v = pvx::ParamHexRead();
    pvx::CodeSkip();
    if (v < 0 || v > 255) return -1;
    if (v < 32) return -1;
    return pvx::CodePageTranslate(pvx::kCodePage437, target, v);
}

// A table sum: its result is the text up to the closing TableCalculation record.
void TableCalculation() {
    const int phase = pvx::ParamDecRead();
    DropIrText();
    const int kind = pvx::ParamDecRead();
    const int direction = pvx::ParamDecRead();
    // Only an opening record for a sum to the left or above starts a field; for others the rest of
    // the record is left to the dispatcher.
    if (phase != 0 || kind != 1 || (direction != 0 && direction != 1)) return;
    FieldWriter f;
    f.Begin(kFieldFormula, direction == 0 ? " = SUM(LEFT) " : " = SUM(ABOVE) ");
    // The result starts behind the opening record, so the remainder of that record must go first
    // or it would be read as result text.
    pvx::CodeSkip();
    f.ResultBegins();
    for (;;) {
        const int b = pvx::InByte();
        if (b == -1) break;
        if (b >= 32 && b <= 127) {
            PutText(b);
            continue;
        }
        // Bytes that are neither plain characters nor the start of a record are dropped.
        if (b != pvx::kEsc) continue;
        pvx::InByte();  // GS
        const int x = pvx::InByte();
        const int y = pvx::InByte();
        const int z = pvx::InByte();
        if (z == -1) break;
        const int code = pvx::CodePack(x, y, z);
        if (code == c::TableCalculation) break;  // its rest is the dispatcher's to skip
        if (code == c::CodePageCharacter || code == c::ExtendedCharacter ||
            code == c::ControlCharacter) {
            const int ch = ResultCharacter(code);
            if (ch >= 0) PutText(ch);
            continue;
        }
        // Skipping whole records also keeps another field from opening inside the sum and taking
        // its end mark.
        pvx::CodeSkip();  // any other record stands for nothing in the result
    }
    f.ResultEnds();
    f.End();
    // The closing record's rest is skipped by the dispatcher; a result cut by the end of the
    // input leaves nothing to skip.
}

// Kinds 0 to 31 are contents entries of level kind + 1, so kind 0 with the text Intro gives TC
// "Intro" \L 1. Kinds 32 to 63 are index entries.
void MarkedText() {
    const int kind = pvx::ParamHexRead();
    if (kind < 0 || kind >= 64) return;
    if (kind < 32) {
        const std::string text = ReadText(kNameBuffer);
        // A heading style's paragraph is an entry of the contents by its style: a TC field
        // without a text of its own would enter it once more, empty.
        const WriterState& w = W();
        // Tested before the FieldWriter is made, because its constructor already sets
        // inside_paragraph.
        if (text.empty() && w.paragraph_style_open && IsHeadingStyle(w.para_pending.style)) return;
        FieldWriter f;
        f.HiddenEntry(" TC \"" + text + "\" \\L " + std::to_string(kind + 1) + " ");
        return;
    }
    FieldWriter f;
    std::string entry = ReadText(kNameBuffer);
    // The parameters up to the record's RS are subentries, joined by colons: Fruit and Apple give
    // XE "Fruit:Apple". Empty ones are left out, and the RS is only looked at, not consumed.
    for (;;) {
        int next = -1;
        if (PeekBytes(&next, 1) == 0 || next == pvx::kRs) break;
        const std::string more = ReadText(kNameBuffer);
        if (!more.empty()) entry += ":" + more;
    }
    f.HiddenEntry(" XE \"" + entry + "\" ");
}

// Writes all positions, relative to the start of their text, then a closing position, then two
// bytes for each mark. Both loops test the separator alike, so positions and byte pairs agree in
// number. One field with a separator takes 4 * 4 + 3 * 2 = 22 bytes.
void WriteTable(int kind, int32_t base, int32_t& fc, int32_t& lcb) {
    const std::vector<FieldRecord>& fields = W().fields[kind];
    if (fields.empty()) {
        fc = lcb = 0;
        return;
    }
    fc = StreamTell();
    for (const FieldRecord& f : fields) {
        StreamWrite32(f.begin - base);
        if (f.separator >= 0) StreamWrite32(f.separator - base);
        StreamWrite32(f.end - base);
    }
    StreamWrite32(W().fib.fc_mac - base);
    for (const FieldRecord& f : fields) {
        const uint8_t begin[] = {kBeginMark, static_cast<uint8_t>(f.type)};
        StreamWrite(begin, 2);
        if (f.separator >= 0) StreamWrite("\x14\xFF", 2);
        const uint8_t end[] = {kEndMark, static_cast<uint8_t>(f.flags)};
        StreamWrite(end, 2);
    }
    lcb = StreamTell() - fc;
}

}  // namespace

void HandleFieldCode(int code) {
    switch (code) {
        case c::PageNumber:
            PlainField(kFieldPage, " PAGE ");
            break;
        case c::PageCount:
            PlainField(kFieldNumPages, " NUMPAGES ");
            break;
        case c::CrossReference:
            CrossReference();
            break;
        case c::DateTime:
            DateTime();
            break;
        case c::PictureFile:
            FileField(kFieldIncludePicture, "INCLUDEPICTURE");
            break;
        case c::IncludeFile:
            FileField(kFieldIncludeText, "INCLUDETEXT");
            break;
        case c::TableCalculation:
            TableCalculation();
            break;
        case c::MarkedTextBegin:
            MarkedText();
            break;
        default:  // MarkedTextEnd, GeneratedTextBegin, GeneratedTextEnd
            break;
    }
}

// Needs fc_mac and the text lengths to be final, and must run before the file information block is
// written. The texts lie in the order main, footnotes, headers, macros, annotations, which is not
// the order of the kinds: with 100 main and 20 footnote characters, the headers begin 120 after
// kTextStart.
void WriteFieldTables() {
    FibRecord& f = W().fib;
    WriteTable(0, kTextStart, f.fc_plcffld_mom, f.lcb_plcffld_mom);
    WriteTable(1, kTextStart + f.ccp_text + f.ccp_ftn, f.fc_plcffld_hdr, f.lcb_plcffld_hdr);
    WriteTable(2, kTextStart + f.ccp_text, f.fc_plcffld_ftn, f.lcb_plcffld_ftn);
    WriteTable(3, kTextStart + f.ccp_text + f.ccp_ftn + f.ccp_hdd + f.ccp_mcr, f.fc_plcffld_atn,
               f.lcb_plcffld_atn);
}

// For example, "2nd part" becomes "XndXpart": the digit may not come first, and the space is not
// allowed at all.
std::string WordBookmarkName(const char* name) {
    std::string out;
    for (size_t i = 0; name[i] != '\0' && out.size() < kMostBookmarkName; ++i) {
        const char ch = name[i];
        const bool letter = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
        const bool later = i > 0 && ((ch >= '0' && ch <= '9') || ch == '_');
        out += letter || later ? ch : 'X';
    }
    if (out.empty()) out = "X";
    return out;
}

}  // namespace word6::writer
