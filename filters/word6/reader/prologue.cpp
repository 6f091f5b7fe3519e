// What the reader writes around the text: the document's prologue (identification, summary,
// fonts, styles, numbering, page set-up, the first paragraph's codes) and epilogue, and the
// opening and closing of every text.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "pvx/catalogue.h"
#include "pvx/options.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "reader_state.h"
#include "records_out.h"
#include "structure.h"
#include "tables.h"
#include "word6_shared.h"
#include "writers.h"

namespace word6::reader {
namespace codes = pvx::codes;
namespace {

void Pascal(int n) {
    WriteIrPascalText(GetAssocString(n));
    pvx::OutByte(pvx::kUs);
}

// A field with no value still needs its separator, or the fields after it would move up one place.
void Empty() {
    pvx::OutByte(pvx::kUs);
}

// The name of the file as Word saved it last: the second string of the list of last saves,
// after its last backslash.
bool WriteSavedName() {
    // False only when the document has no such list; the caller then writes the source name
    // instead. A list too short to hold a second string gives an empty name and true, so the
    // source name is not used.
    const Word6DocInfo& d = Doc();
    if (d.lcbSttbSavedBy == 0) return false;
    int64_t wanted =
        std::min<int64_t>(d.lcbSttbSavedBy, std::max<int64_t>(0, d.stream_size - d.fcSttbSavedBy));
    std::vector<uint8_t> list(static_cast<size_t>(wanted));
    size_t got = static_cast<size_t>(ReadStreamAt(d.fcSttbSavedBy, list.data(), wanted));
    // Two bytes are skipped, then each string is a length byte and its text. A first string of
    // length 3 puts the second one's length byte at 2 + 1 + 3 = 6.
    size_t at = 2;
    if (at < got) at += 1 + list[at];
    if (at >= got) {
        WriteIrTextCounted("", 0, false);
        return true;
    }
    size_t length = std::min<size_t>(list[at], got - at - 1);
    const char* text = reinterpret_cast<const char*>(&list[at + 1]);
    // For C:\DOCS\A.DOC the last backslash is at 7, so start is 8 and A.DOC is written.
    size_t start = 0;
    for (size_t i = 0; i < length; ++i)
        if (text[i] == '\\') start = i + 1;
    WriteIrTextCounted(text + start, length - start, false);
    return true;
}

// Writes one fixed nine-level definition, taking nothing from the document. The count written
// first must match the rows of kLevels.
void NumberingLevels() {
    struct Level {
        const char* before;
        int style;
        const char* after;
    };
    static constexpr Level kLevels[9] = {{"", 0, "."},  {"", 2, ")"},  {"", 4, ")"},
                                         {"", 2, ")"},  {"(", 0, ")"}, {"(", 2, ")"},
                                         {"(", 4, ")"}, {"(", 2, ")"}, {"(", 4, ")"}};
    pvx::CodeBegin(codes::NumberingDefinition);
    pvx::ParamDecWord(9);
    for (const Level& l : kLevels) {
        pvx::ParamDecWord(1);
        WriteIrText(l.before);
        pvx::ParamDecWord(l.style);
        pvx::ParamDecWord(0);
        WriteIrText(l.after);
        pvx::ParamDecWord(0);
    }
    pvx::CodeEnd();
}

// A font, size or language in force at the start of a text: the run's own, else its character
// style's, else its paragraph style's. Word writes runs both with and without the style's value
// repeated; the text's opening state must be the same for both.
int32_t InForce(Given<int32_t> CharacterProperties::*field, const CharacterProperties& run,
                const CharacterProperties& char_style, const CharacterProperties& para_style) {
    for (const CharacterProperties* r : {&run, &char_style, &para_style})
        if ((r->*field).set) return (r->*field).v;
    // With no marker set anywhere, the run's unmarked value stands, such as the 20 that InitChp
    // puts in hps.
    return (run.*field).v;
}

}  // namespace

void WriteDateText(uint32_t packed) {
    static constexpr const char* kDays[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                             "Thursday", "Friday", "Saturday"};
    static constexpr const char* kMonths[12] = {"January",   "February", "March",    "April",
                                                "May",       "June",     "July",     "August",
                                                "September", "October",  "November", "December"};
    // From the lowest bit up: 6 bits of minutes, 5 of hours, 5 of day, 4 of month, 9 of years
    // since 1900 and 3 of weekday. A weekday of 7 or a month outside 1 to 12 is left out of the
    // text.
    int minutes = packed & 63, hours = (packed >> 6) & 31, day = (packed >> 11) & 31;
    int month = (packed >> 16) & 15, year = (packed >> 20) & 511, weekday = (packed >> 29) & 7;
    std::string text;
    if (weekday < 7) text += std::string(kDays[weekday]) + ", ";
    if (month >= 1 && month <= 12) text += std::string(kMonths[month - 1]) + " ";
    text += std::to_string(day) + ", " + std::to_string(year + 1900) + " ";
    // Twelve-hour clock: hour 0 gives 12 am, 12 gives 12 pm, and 13 with 5 minutes gives 1:05 pm.
    text += std::to_string(hours % 12 == 0 ? 12 : hours % 12) + ":";
    if (minutes < 10) text += "0";
    text += std::to_string(minutes) + (hours >= 12 ? " pm" : " am");
    WriteIrText(text.c_str());
}

// Fills s, p and c, through WriteTextPrologue, with the properties in force at the first text
// position. The summary's fields are told apart by their order alone, so a value the document
// lacks is written as an empty field, not dropped.
void WriteDocumentPrologue(SectionProperties& s, ParagraphProperties& p, CharacterProperties& c,
                           const char* source) {
    const Word6DocInfo& d = Doc();
    Dec(codes::SourceFilterId, {49});
    pvx::CodeBegin(codes::DocumentSummary);
    Pascal(3);
    Pascal(6);
    Pascal(7);
    Pascal(4);
    Pascal(5);
    Empty();
    WriteDateText(d.dttmCreated);
    WriteDateText(d.dttmRevised);
    Pascal(2);
    for (int i = 10; i <= 14; ++i)
        Empty();
    pvx::ParamDecWord(d.cPg);
    pvx::ParamDecLong(d.cCh);
    pvx::ParamDecLong(d.cWords);
    pvx::ParamDecLong(d.tmEdited);
    pvx::ParamDecWord(d.nRevision);
    Empty();
    if (!WriteSavedName()) {
        // A null source gives an empty name. Only a to z are raised, so bytes of accented letters
        // stay as they are.
        std::string upper = source ? source : "";
        for (char& ch : upper)
            if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
        WriteIrText(upper.c_str());
    }
    pvx::CodeEnd();
    pvx::CodeBegin(codes::FontTable);
    pvx::ParamDecWord(FontCount());
    pvx::ParamDecWord(3);
    pvx::ParamHexByteUs(0);
    for (int i = 0; i < FontCount(); ++i) {
        pvx::ParamDecWord(i);
        WriteIrText(GetFontEntry(i));
        pvx::ParamHexByteUs(0);
    }
    pvx::CodeEnd();
    WriteTextPrologue(s, p, c, d.fcMin, 0);
}

// Kind 0 is the main text; for other kinds the caller must pass s already filled. The look-ups
// depend on each other: the paragraph names its style, the style's character properties are the
// base for the run, and the run names its character style.
void WriteTextPrologue(SectionProperties& s, ParagraphProperties& p, CharacterProperties& c,
                       int32_t position, int kind) {
    // A note or header takes its section from the text it belongs to: the section table
    // covers the main text only.
    if (kind == 0) GetSepAt(position, s);
    GetPapAt(position, p);
    ParagraphProperties style_pap;
    GetStylePap(p.istd.v, style_pap);
    CharacterProperties style_chp;
    GetStyleChp(p.istd.v, style_chp);
    GetChpAt(position, c, style_chp);
    // Starts from the paragraph style's values, so that the character style is laid over them.
    CharacterProperties char_style = style_chp;
    GetCharStyleChp(c.istd.v, char_style, false);
    if (kind == 0) {
        WriteStyleDefinitions(s);
        NumberingLevels();
        WriteSectionSetup(s, position);
        const int32_t language = InForce(&CharacterProperties::lid, c, char_style, style_chp);
        Dec(codes::Language, {language});
        CharState().language = language;
    }
    SetFont(InForce(&CharacterProperties::ftc, c, char_style, style_chp));
    SetFontSize(InForce(&CharacterProperties::hps, c, char_style, style_chp));
    if (kind == 0) pvx::CodeBare(codes::JustifyLeft);
    WriteParagraphTabs(p, s);
    int blank_lines = 0;
    // The paragraph's own space before wins, even when it is zero; the style's counts only if the
    // paragraph gives none.
    const Given<int32_t>& before = p.dyaBefore.set ? p.dyaBefore : style_pap.dyaBefore;
    if (before.set && !p.fTtp.v) {
        int lines = Lines(before.v);
        // In a table the blank lines wait until OpenParagraphCodes has run; elsewhere they come
        // before the paragraph's codes.
        if (p.fInTable.v)
            blank_lines = lines;
        else
            for (int i = 0; i < lines; ++i)
                Dec(codes::HardReturn, {1});
    }
    BeginStyleRange(s, p.istd.v);
    // 10 is the character style InitChp sets by default. It opens inside the paragraph's style,
    // and the epilogue closes the character style first.
    BeginStyleRange(s, 10);
    OpenParagraphCodes(p, s, false, &style_pap, position, true);
    for (int i = 0; i < blank_lines; ++i)
        Dec(codes::HardReturn, {1});
    int jc = JcInForce(p, style_pap);
    if (jc == 1) Dec(codes::CenterBegin, {0, 42, 21});
    if (jc == 2) Dec(codes::FlushRightBegin, {10, 70, 20});
    WriteParagraphCodes(s, p, false, position);
    CharacterProperties run = c;
    // Hidden text is not switched on here. Clearing it in a copy leaves c as read, so the caller
    // still sees that the run is hidden.
    run.fVanish = {};
    ParagraphChpOn(style_chp, char_style, run);
}

// Undoes WriteTextPrologue from the inside out: attributes, alignment, paragraph codes, character
// style, paragraph style. p must be the last paragraph's properties, since alignment is worked out
// again from them to choose the closing code.
void WriteSubdocumentEpilogue(const SectionProperties& s, const ParagraphProperties& p,
                              const CharacterProperties& c, int kind) {
    if (kind == 1 || kind == 2) {
        ChpOffCodes(nullptr, nullptr, c, true);
    }
    // The last paragraph's alignment is closed as at every other paragraph end, so that no
    // centred or right-aligned text is left open.
    ParagraphProperties style;
    GetStylePap(p.istd.v, style);
    int jc = JcInForce(p, style);
    if (jc == 1) pvx::CodeBare(codes::CenterEnd);
    if (jc == 2) pvx::CodeBare(codes::FlushRightEnd);
    CloseParagraphCodes(p, s, nullptr);
    EndStyleRange(s, c.istd.v);
    EndStyleRange(s, p.istd.v);
}

void ResumeParagraph(const SectionProperties& s, const ParagraphProperties& p, int32_t position) {
    ParagraphProperties style;
    GetStylePap(p.istd.v, style);
    // A copy, so that nothing OpenParagraphCodes does to its argument reaches the caller's p.
    // Unlike a text's opening, no space before or alignment is written here.
    ParagraphProperties resumed = p;
    BeginStyleRange(s, p.istd.v);
    OpenParagraphCodes(resumed, s, true, &style, position, false);
}

void WriteDocumentEpilogue(const CharacterProperties& c, const ParagraphProperties& p,
                           const SectionProperties& s) {
    BeginClosingMainText();
    WriteSubdocumentEpilogue(s, p, c, 0);
    EndClosingMainText();
    pvx::CodeBare(codes::HardReturn);
    // Tables are released only after the closing codes, because writing those still looks up the
    // paragraph's style.
    FreeSubdocuments();
    ClosePieceTable();
    CloseBookmarkTable();
    FreeHeaderTable();
    FreeDrawnObjectTables();
    FreeNoteTables();
    FreeAssocStrings();
    CloseCharacterPropertyPages();
    CloseParagraphPropertyPages();
    CloseSectionTable();
    CloseStyleCaches();
    CloseFontTable();
}

}  // namespace word6::reader
