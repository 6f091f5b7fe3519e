#include <iterator>
#include <string>

#include "pvx/catalogue.h"
#include "pvx/codepage.h"
#include "pvx/pictures.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "reader/characters.h"
#include "reader/date_picture.h"
#include "reader/double_byte.h"
#include "reader/fields.h"
#include "reader/frames.h"
#include "reader/pending.h"
#include "reader/record_out.h"
#include "reader/tokenizer.h"

namespace pvx::rtf {
namespace {

// At most this much of an instruction is looked at for its word, and a name or a switch
// text is kept to this length.
constexpr int kInstructionWord = 200;
constexpr int kFileName = 99;
constexpr int kBookmarkName = 200;

int SkipBlanks() {
    int c = NextRtfByte();
    while (c == ' ')
        c = NextRtfByte();
    if (c != -1) UnreadByte(c);
    return c;
}

// The instruction's word, lowered: letters up to the first blank behind them. Braces open
// groups of the instruction; control words and symbols in it (character formatting that
// writers put around the word) are dropped. A group opened and closed before the word
// ({\*\listtag0} of AbiWord's {\f0{\*\listtag0} PAGE }) is passed over; the brace that
// closes a group the word did not open is given back.
std::string ReadInstructionWord(FieldReading& f) {
    std::string word;
    int looked = 0;
    int opened = 0;
    for (;;) {
        int c = NextRtfByte();
        if (c == -1) break;
        if (IsLetter(c)) {
            if (looked++ < kInstructionWord) word.push_back(static_cast<char>(c | 0x20));
        } else if (c == ' ') {
            if (!word.empty()) break;
        } else if (c == '}') {
            if (opened == 0 || !word.empty()) {
                UnreadByte(c);
                break;
            }
            f.Close();
            --opened;
        } else if (c == '{') {
            ++opened;
            f.Open();
        } else if (c == '\\') {
            ReadFieldControl(f.r);
        } else {
            ++looked;
        }
        if (looked > kInstructionWord && !word.empty()) break;
    }
    return word;
}

// A name of the instruction: its first run of non-blank characters, or the text between
// quotes. A backslash and up to three more stand for one; "\'hh" for its byte. The rest of
// the instruction up to its first closing brace (consumed) is read and dropped.
std::string ReadInstructionName(FieldReading& f, size_t most) {
    std::string name;
    bool started = false;
    bool quoted = false;
    bool done = false;
    auto add = [&](int c) {
        started = true;
        if (done || name.size() >= most) return;
        if (c < 128) {
            name.push_back(static_cast<char>(c));
            return;
        }
        // A byte of the document's code page, as the name stores it.
        char stored[kCarriedLength + 1];
        int length = 0;
        if (AppendTextByte(f.r, TextCodePage(f.r), c, stored, length, sizeof stored))
            name.append(stored, static_cast<size_t>(length));
    };
    for (;;) {
        int c = NextRtfByte();
        if (c == -1) return name;
        if (c == '}') {
            f.Close();
            return name;
        }
        if (c == '{') {
            f.Open();
            continue;
        }
        if (c == '\\') {
            int next = NextRtfByte();
            if (next == '\'') {
                int high = HexDigitValue(NextRtfByte());
                int low = HexDigitValue(NextRtfByte());
                if (high >= 0 && low >= 0) add(high * 16 + low);
                continue;
            }
            if (IsLetter(next)) {
                // a control word inside the instruction: formatting, or a switch behind the
                // name
                UnreadByte(next);
                ControlWordArea word;
                ReadWordLetters(word, NextRtfByte);
                // A \uN character belongs to the name; any other word ends it once begun.
                if (!done && ReadUnicodeIntoName(f.r, word, name, most)) {
                    started = true;
                    continue;
                }
                DropKeywordParameter();
                if (started) done = true;
                continue;
            }
            for (int more = 0; more < 3 && next == '\\'; ++more)
                next = NextRtfByte();
            if (next != -1) UnreadByte(next);
            if (!done) add('\\');
            continue;
        }
        if (c == '"') {
            if (quoted) {
                done = true;
            } else if (!started) {
                quoted = true;
                started = true;
            }
            continue;
        }
        if (c == ' ' && !quoted) {
            if (started) done = true;
            continue;
        }
        if (c >= 32) add(c);
    }
}

void PageInstruction(FieldReading& f) {
    RtfReader& r = f.r;
    std::string text;
    while (r.doc.group_depth >= f.instruction_level) {
        int c = NextRtfByte();
        if (c == -1) break;
        if (c == '{') {
            f.Open();
        } else if (c == '}') {
            f.Close();
        } else if (c == '\\') {
            // A control word or symbol of the switches; an escaped brace is no group.
            ReadFieldControl(r);
        } else if (c != ' ' && c != '*' && text.size() < kInstructionWord) {
            text.push_back(static_cast<char>(c));
        }
    }
    if (text.size() >= 4) {
        int style = 0;
        if (text.find("rom") != std::string::npos) {
            style = 4;
        } else if (text.find("ROM") != std::string::npos) {
            style = 5;
        } else if (text.find("alp") != std::string::npos) {
            style = 2;
        } else if (text.find("ALP") != std::string::npos) {
            style = 3;
        }
        int32_t page = r.doc.page_number;
        bool roman = style == 4 || style == 5;
        DecRecord(codes::PageNumberStart,
                  {0, 0, ((page >> 8) & 0x7F) + (roman ? 128 : 0), page & 0xFF, style});
    }
    CodeBare(codes::PageNumber);
}

void DateTimeInstruction(FieldReading& f, bool time) {
    CodeBegin(codes::DateTime);
    WriteDatePicture(f, time);
    CodeEnd();
}

// The file name goes into the stream exactly as the document gives it: never resolved
// against this machine's folders, whose paths would then travel with the document. Nothing
// here reads the file. The result the document shows follows as its text.
void IncludeInstruction(FieldReading& f) {
    std::string name = ReadInstructionName(f, kFileName);
    CodeBegin(codes::IncludeFile);
    WriteTextBytes(f.r, name);
    OutByte(kUs);
    CodeEnd();
}

void PictureInstruction(FieldReading& f) {
    RtfReader& r = f.r;
    f.suspended = SuspendFrameRequest(r) || f.suspended;
    FlushIfPending(r);
    std::string name = ReadInstructionName(f, kFileName);
    if (name.empty()) return;
    // The runtime opens a named picture only inside the document's own directory.
    PictureInfo info;
    info.kind = kPictureUnknown;
    f.show_result = EmitPictureFile(info, name.c_str(), 1) != 0;
}

// A bookmark's name in a reference: plain characters of the name.
void WriteBookmarkName(RtfReader& r, const std::string& name) {
    WriteTextBytes(r, name);
    OutByte(kUs);
}

void PageReferenceInstruction(FieldReading& f) {
    RtfReader& r = f.r;
    FlushIfPending(r);
    CodeBegin(codes::CrossReference);
    ParamHexByteUs(0);
    ParamDecWord(0);
    WriteBookmarkName(r, ReadInstructionName(f, kBookmarkName));
    // The result's digits are the page number the document last showed.
    bool digits = false;
    while (!f.Ended()) {
        int c = NextRtfByte();
        if (c == -1) break;
        if (c == '{') {
            f.Open();
        } else if (c == '}') {
            f.Close();
        } else if (c == '\\') {
            ReadFieldControl(r);
        } else if (IsDigit(c)) {
            OutByte(c);
            digits = true;
        }
    }
    if (!digits) OutByte('?');
    OutByte(kUs);
    CodeEnd();
    f.ended = true;
}

void ReferenceInstruction(FieldReading& f) {
    CodeBegin(codes::ReferenceField);
    WriteBookmarkName(f.r, ReadInstructionName(f, kBookmarkName));
    CodeEnd();
}

struct SymbolRange {
    int first;
    int last;
    int character;  // -1: the code itself
};

// Symbol codes that are characters of code page 437.
constexpr SymbolRange kPcSymbols[] = {
    {32, 33, -1},   {35, 35, -1},   {37, 38, -1},    {40, 63, -1},    {91, 91, -1},
    {93, 93, -1},   {95, 95, -1},   {123, 126, -1},  {127, 160, 32},  {240, 240, 32},
    {255, 255, 32}, {164, 164, 47}, {189, 189, 179}, {190, 190, 196},
};

// Symbol codes that are characters of the Windows character set.
constexpr SymbolRange kWindowsSymbols[] = {
    {96, 96, 175},
    {226, 226, 174},
    {227, 227, 169},
    {228, 228, 153},
};

int FindSymbol(const SymbolRange* begin, const SymbolRange* end, int code) {
    for (const SymbolRange* s = begin; s != end; ++s) {
        if (code >= s->first && code <= s->last) return s->character < 0 ? code : s->character;
    }
    return -1;
}

void SymbolInstruction(FieldReading& f) {
    SkipBlanks();
    int32_t code = ReadRtfNumber();
    if (code >= 1) {
        if (int c = FindSymbol(std::begin(kPcSymbols), std::end(kPcSymbols), code); c >= 0) {
            if (c < 128)
                OutByte(c);
            else
                HexByteRecord(codes::ExtendedCharacter, c);
        } else if (int w = FindSymbol(std::begin(kWindowsSymbols), std::end(kWindowsSymbols), code);
                   w >= 0) {
            CharOut(w, kCodePageWindows);
        } else if (code <= 0xFF || (code >= 0xF000 && code <= 0xF0FF)) {
            // Symbol fonts place their characters at F000 up as well.
            CharOut(code & 0xFF, kCodePageSymbol);
        } else {
            OutByte('_');
        }
    }
    SkipToGroupClose(f);
}

void GeneratedText(FieldReading& f, int kind) {
    DecRecord(codes::GeneratedTextBegin, {kind, 1});
    f.generated = true;
    SkipToGroupClose(f);
}

}  // namespace

void ReadFieldInstruction(FieldReading& f) {
    RtfReader& r = f.r;
    f.instruction_level = r.doc.group_depth;
    SkipBlanks();
    std::string word = ReadInstructionWord(f);
    SkipBlanks();
    if (word != "import") FlushIfPending(r);
    if (word == "page") {
        PageInstruction(f);
        f.show_result = false;
    } else if (word == "numpages") {
        CodeBare(codes::PageCount);
        SkipToGroupClose(f);
        f.show_result = false;
    } else if (word == "date" || word == "time") {
        DateTimeInstruction(f, word == "time");
        f.show_result = false;
    } else if (word == "include" || word == "includetext") {
        IncludeInstruction(f);
    } else if (word == "import" || word == "includepicture") {
        PictureInstruction(f);
    } else if (word == "pageref") {
        PageReferenceInstruction(f);
    } else if (word == "ref") {
        ReferenceInstruction(f);
        f.show_result = false;
    } else if (word == "symbol") {
        SymbolInstruction(f);
        f.show_result = false;
    } else if (word == "toc") {
        GeneratedText(f, 0);
    } else if (word == "index") {
        GeneratedText(f, 1);
    } else {
        SkipToGroupClose(f);
    }
}

}  // namespace pvx::rtf
