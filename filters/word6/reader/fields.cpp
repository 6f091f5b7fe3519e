// Fields: the code read from the text and matched against the keywords Word 6 writes (and
// their German forms), each written as the records that stand for it; a field the reader
// does not know keeps its result as generated text.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cfb_read.h"
#include "field_text.h"
#include "pvx/catalogue.h"
#include "pvx/codepage.h"
#include "pvx/files.h"
#include "pvx/options.h"
#include "pvx/pictures.h"
#include "pvx/records.h"
#include "pvx/run.h"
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

constexpr int kMacCharacterSet = 256;
constexpr int kIndexEntry = 32, kAuthorities = 64;
constexpr int kFileKindText = 4;

struct Field {
    const FieldText& text;
    std::string rest;  // the code behind the keyword
    int kind;
    const SectionProperties& s;
    const ParagraphProperties& p;
    const CharacterProperties& c;
    bool HasResult() const { return text.separator >= 0; }
    // The result's positions: from the separator up to the character before the end.
    void ConvertResult(int range_kind) const {
        if (HasResult())
            ConvertWord6Range(text.separator, text.closed ? text.end : text.end + 1, range_kind, s,
                              p, c);
    }
};

bool IsMac() {
    return Doc().chse == kMacCharacterSet;
}

int CodePageOf(const CharacterProperties& c) {
    int chse = c.chse.set ? c.chse.v : Doc().chse;
    return chse == kMacCharacterSet ? pvx::kCodePageMac : pvx::kCodePageWindows;
}

// --- Marked and generated text --------------------------------------------------------------

void Marked(int kind, const std::string& entry, bool levels) {
    pvx::CodeBegin(codes::MarkedTextBegin);
    pvx::ParamHexByteUs(kind);
    if (levels) {
        std::string split = entry;
        for (char& ch : split)
            if (ch == ':') ch = static_cast<char>(pvx::kUs);
        WriteIrTextKeepUs(split.c_str());
    } else {
        WriteIrText(entry.c_str());
    }
    pvx::CodeEnd();
    pvx::CodeBegin(codes::MarkedTextEnd);
    pvx::ParamHexByteUs(kind);
    pvx::CodeEnd();
}

void ContentsEntry(const Field& f) {
    int level = 0;
    if (auto l = FieldSwitchArg(f.rest, 'l')) level = std::clamp(std::atoi(l->c_str()) - 1, 0, 255);
    Marked(level, FieldFirstArg(f.rest), false);
}

void IndexEntry(const Field& f) {
    Marked(kIndexEntry, FieldFirstArg(f.rest), true);
}

void AuthoritiesEntry(const Field&) {
    Marked(kAuthorities, "", false);
}

// A table of contents, index or authorities: its result as generated text, with the
// paragraph's style range closed around the bracket and opened again inside it.
void Generated(const Field& f, int kind) {
    EndStyleRange(f.s, f.p.istd.v);
    Dec(codes::GeneratedTextBegin, {kind, 1});
    if (f.HasResult()) {
        f.ConvertResult(kBracketedResult);
    } else {
        pvx::CodeBare(codes::GeneratedTextEnd);
        BeginStyleRange(f.s, f.p.istd.v);
    }
}

void Contents(const Field& f) {
    Generated(f, 0);
}
void Index(const Field& f) {
    Generated(f, 1);
}
void Authorities(const Field& f) {
    Generated(f, 2);
}

// A button's text: the code behind the keyword and the jump target.
void GotoButton(const Field& f) {
    const std::string& code = f.text.code;
    size_t at = code.size() - f.rest.size();
    auto blanks = [&] {
        while (at < code.size() && code[at] == ' ')
            ++at;
    };
    blanks();
    while (at < code.size() && code[at] != ' ')
        ++at;
    blanks();
    int32_t first = f.text.code_at + static_cast<int32_t>(at);
    int32_t limit = f.text.CodeEnd();
    if (at < code.size() && first < limit)
        ConvertWord6Range(first, limit, kFieldResult, f.s, f.p, f.c);
}

// --- Dates, references, page numbers --------------------------------------------------------

void Date(const Field& f) {
    if (auto picture = FieldSwitchArg(f.rest, '@'))
        ParseDatePicture(picture->c_str());
    else
        WriteFixedDateTime("2/1/5 ");
}

void Time(const Field& f) {
    if (auto picture = FieldSwitchArg(f.rest, '@'))
        ParseDatePicture(picture->c_str());
    else
        WriteFixedDateTime("8:9 0 ");
}

void Reference(const Field& f, int what) {
    std::string name = FieldFirstArg(f.rest);
    name = name.substr(0, name.find(' '));
    pvx::CodeBegin(codes::CrossReference);
    pvx::ParamHexByteUs(0);
    pvx::ParamDecWord(what);
    WriteIrText(name.c_str());
    WriteIrText(f.text.result.c_str());
    pvx::CodeEnd();
}

void PageReference(const Field& f) {
    Reference(f, 0);
}
void BookmarkReference(const Field& f) {
    Reference(f, 10);
}

void Page(const Field&) {
    pvx::CodeBare(codes::PageNumber);
}

void PageCount(const Field&) {
    pvx::CodeBare(codes::PageCount);
}

pvx::PerRun<std::array<int32_t, kNumberingLevels>> g_legal;

void LegalNumber(const Field& f) {
    const int level = f.p.istd.v >= 1 && f.p.istd.v <= 9 ? f.p.istd.v : 1;
    auto& counters = g_legal.Get();
    for (int i = level; i < kNumberingLevels; ++i)
        counters[i] = 0;
    if (counters[level - 1] < INT32_MAX) ++counters[level - 1];
    Dec(codes::ParagraphNumberBegin, {level});
    for (int i = 0; i < level; ++i) {
        for (char ch : std::to_string(counters[i]))
            pvx::OutByte(ch);
        pvx::OutByte('.');
    }
    pvx::CodeBare(codes::AdvanceToNextStop);
    pvx::CodeBare(codes::ParagraphNumberEnd);
}

// --- Symbols --------------------------------------------------------------------------------

void SymbolCharacter(int ch, const CharacterProperties& c) {
    if (ch >= 32 && ch <= 127)
        pvx::OutByte(ch);
    else
        pvx::CharOut(ch, CodePageOf(c));
}

void Symbol(const Field& f) {
    std::string number = FieldFirstArg(f.rest);
    int ch = number.empty() ? '_' : std::atoi(number.c_str());
    if (ch < 0 || ch > 255) ch = '_';
    auto font = FieldSwitchArg(f.rest, 'f');
    if (!font) {
        SymbolCharacter(ch, f.c);
        return;
    }
    int size = 0;
    if (auto s = FieldSwitchArg(f.rest, 's'))
        size = 2 * std::clamp(std::atoi(s->c_str()), 0, 16383);
    if (size == 0) size = f.c.hps.v;
    SetFont(FindFontByName(font->c_str()));
    SetFontSize(size);
    SymbolCharacter(ch, f.c);
    CharacterProperties style;
    GetStyleChp(f.p.istd.v, style);
    if (f.c.ftc.set && f.c.hps.set) {
        CharacterProperties after;
        GetChpAt(f.text.end + 1, after, style);
        SetFont(after.ftc.v);
        SetFontSize(after.hps.v);
    } else {
        SetFont(style.ftc.v);
        SetFontSize(style.hps.v);
    }
}

void CheckBox(const Field&) {
    pvx::CharOut(254, pvx::kCodePage437);
}

// --- Files ----------------------------------------------------------------------------------

// The name a picture or include field gives: the text behind the keyword and one character;
// in a Macintosh document between its first two double quotes, else the word up to the next
// blank (a quoted one whole) with every doubled backslash made single.
std::string FileName(const Field& f) {
    const std::string& rest = f.rest;
    const std::string text = rest.size() > 1 ? rest.substr(1) : "";
    std::string name;
    if (IsMac()) {
        size_t open = text.find('"');
        if (open == std::string::npos) return "";
        size_t close = text.find('"', open + 1);
        return text.substr(open + 1,
                           close == std::string::npos ? std::string::npos : close - open - 1);
    }
    size_t at = 0;
    while (at < text.size() && text[at] == ' ')
        ++at;
    if (at < text.size() && text[at] == '"') {
        size_t close = text.find('"', at + 1);
        name = text.substr(at + 1, close == std::string::npos ? std::string::npos : close - at - 1);
    } else {
        size_t stop = text.find(' ', at);
        name = text.substr(at, stop == std::string::npos ? std::string::npos : stop - at);
    }
    std::string single;
    for (size_t i = 0; i < name.size(); ++i) {
        single.push_back(name[i]);
        if (name[i] == '\\' && i + 1 < name.size() && name[i + 1] == '\\') ++i;
    }
    return single;
}

void PictureFromFile(const Field& f) {
    std::string name = FileName(f);
    pvx::PictureInfo info;
    info.kind = -1;
    if (!name.empty() && pvx::EmitPictureFile(info, name.c_str(), 1) == 0) return;
    // A reference to the file as the document names it; the bytes of the name up to its first
    // blank, without the frame bytes that would break the record.
    pvx::CodeBegin(codes::PictureFile);
    for (char ch : name.substr(0, name.find(' ')))
        if (!pvx::IsFrameByte(static_cast<unsigned char>(ch)))
            pvx::OutByte(static_cast<unsigned char>(ch));
    pvx::OutByte(pvx::kUs);
    pvx::ParamDecWord(IsMac() ? 2 : 1);
    pvx::ParamDecWord(0);
    pvx::ParamDecWord(0);
    pvx::CodeEnd();
}

// An included text file: named as the document names it when it lies where the document
// may name a file, else the result Word stored with the field.
void IncludeText(const Field& f) {
    std::string name = FileName(f);
    if (!name.empty()) pvx::AddDependentFile(name.c_str(), kFileKindText);
    if (!name.empty() && pvx::DocumentNamedFileExists(name.c_str())) {
        pvx::CodeBegin(codes::IncludeFile);
        WriteIrText(name.c_str());
        pvx::CodeEnd();
        return;
    }
    f.ConvertResult(kFieldResult);
}

// Any other field: its result as generated text, named by the field's word.
void Other(const Field& f) {
    const std::string& code = f.text.code;
    std::string name = code.substr(0, code.find(' '));
    pvx::CodeBegin(codes::GeneratedTextBegin);
    pvx::ParamDecWord(3);
    pvx::ParamDecWord(1);
    WriteIrText("Field Result");
    pvx::ParamDecWord(0);
    WriteIrText(name.c_str());
    pvx::CodeEnd();
    f.ConvertResult(kFieldResult);
    pvx::CodeBare(codes::GeneratedTextEnd);
    if (f.c.ico.set && f.c.ico.v != 0) WriteAttribute(NumberAttribute::kColour, 0);
}

struct Keyword {
    const char* word;
    void (*write)(const Field& f);
};

// In the order they are tried: the first the code begins with decides.
constexpr Keyword kKeywords[] = {
    {"TC", ContentsEntry},
    {"XE", IndexEntry},
    {"TA", AuthoritiesEntry},
    {"TOC", Contents},
    {"GOTOBUTTON", GotoButton},
    {"INDEX", Index},
    {"TOA", Authorities},
    {"DATE", Date},
    {"TIME", Time},
    {"PAGEREF", PageReference},
    {"REF", BookmarkReference},
    {"REV", BookmarkReference},
    {"RIF", BookmarkReference},
    {"RENV", BookmarkReference},
    {"VERWZG", BookmarkReference},
    {"PAGE", Page},
    {"SEITE", Page},
    {"NUMPAGES", PageCount},
    {"AUTONUMLGL", LegalNumber},
    {"SYMBOL", Symbol},
    {"SONDZEICHEN", Symbol},
    {"INCLUDEPICTURE", PictureFromFile},
    {"IMPORT", PictureFromFile},
    {"INCLUDETEXT", IncludeText},
    {"INCLUDE", IncludeText},
    {"FORMCHECKBOX", CheckBox},
};

bool BeginsWith(const std::string& code, const char* word) {
    size_t n = std::strlen(word);
    if (code.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::toupper(static_cast<unsigned char>(code[i])) != word[i]) return false;
    return true;
}

// A field passed over keeps what it found out: a text without a field end is read once.
struct NoEnd {
    int32_t from = -1, limit = -1;
};
pvx::PerRun<NoEnd> g_no_end;

}  // namespace

void ConvertField(int32_t& position, int kind, const SectionProperties& s,
                  const ParagraphProperties& p, const CharacterProperties& c) {
    const FieldText text = ScanField(position, WalkLimit());
    Field f{text, "", kind, s, p, c};
    void (*write)(const Field&) = Other;
    for (const Keyword& k : kKeywords) {
        if (BeginsWith(text.code, k.word)) {
            write = k.write;
            f.rest = text.code.substr(std::strlen(k.word));
            break;
        }
    }
    write(f);
    position = text.end;
}

void SkipFieldCode(int32_t& position) {
    NoEnd& memo = g_no_end.Get();
    const int32_t limit = WalkLimit();
    if (memo.from >= 0 && position >= memo.from && limit <= memo.limit) return;
    FieldText text = ScanField(position, limit, true);
    if (text.closed || text.separator >= 0) {
        position = text.separator >= 0 ? text.separator : text.end;
        return;
    }
    memo.from = position;
    memo.limit = limit;
}

}  // namespace word6::reader
