// Include and reference fields, bookmarks and page references.
#include <cstring>
#include <string>

#include "pvx/options.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "shared/rtf_keywords.h"
#include "writer/handlers.h"
#include "writer/paragraph_props.h"
#include "writer/record_text.h"
#include "writer/rtf_output.h"
#include "writer/writer_state.h"

namespace pvx {

namespace {

constexpr int kNameBuffer = 300;
constexpr int kFileNameChars = 256;
constexpr int kBookmarkChars = 19;
// Names of references and bookmarks are read as far as RTF keeps them; the rest is dropped.
constexpr int kReferenceChars = 256;

enum { kPageReference = 0, kBookmarkStart = 1, kBookmarkEnd = 2, kBookmarkBoth = 3 };

// A name or path inside a field instruction. A backslash of a path is doubled twice: once
// for RTF and once for the field's own escapes.
void WriteInstructionText(const char* text, bool path) {
    for (const char* p = text; *p != '\0'; ++p) {
        const int c = static_cast<unsigned char>(*p);
        if (c >= 128) {
            WriteHexEscape(c);
        } else if (c == '\\') {
            OutRtfString(path ? "\\\\\\\\" : "\\\\");
        } else {
            if (c == '{' || c == '}') OutRtfByte('\\');
            OutRtfText(c);
        }
    }
}

// A bookmark name as RTF allows it: letters, digits and "_", a blank as "_", and an "X" in
// front of a leading digit; at most 19 characters.
std::string BookmarkName(const char* text) {
    std::string name;
    for (const char* p = text; *p != '\0' && name.size() < kBookmarkChars; ++p) {
        const int c = static_cast<unsigned char>(*p);
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        const bool digit = c >= '0' && c <= '9';
        if (name.empty() && digit) name += 'X';
        if (name.size() >= kBookmarkChars) break;
        if (letter || digit || c == '_' || c >= 128) {
            name += static_cast<char>(c);
        } else if (c == ' ') {
            name += '_';
        }
    }
    return name;
}

void WriteBookmarkName(const std::string& name) {
    for (char ch : name) {
        const int c = static_cast<unsigned char>(ch);
        if (c >= 128) {
            WriteHexEscape(c);
        } else {
            OutRtfText(c);
        }
    }
}

void WriteBookmark(int keyword, const std::string& name) {
    OutRtfString("{\\*");
    WriteWord(keyword);
    WriteBookmarkName(name);
    OutRtfByte('}');
}

// The digits of a page reference's result, up to its US or the record's RS.
void WriteResultDigits() {
    for (;;) {
        int byte = InByte();
        if (byte == -1 || byte == kUs) return;
        if (byte == kRs) {
            UnreadByte(byte);
            return;
        }
        if (byte == kEsc) {
            CodeSkip();
            continue;
        }
        if (byte >= '0' && byte <= '9') OutRtfText(byte);
    }
}

}  // namespace

// The file name as the stream gives it, the name the document was written with: never made
// into a path of the converting machine, which would then travel with the document. A name
// with blanks is quoted, as field instructions take it.
int IncludeField(int, int) {
    char name[kNameBuffer];
    ReadRecordText(name, kFileNameChars, kNameBuffer, 1);
    CodeSkip();
    WritePendingParagraph();
    OutRtfString("{\\field{\\*\\fldinst include ");
    const bool quoted = std::strchr(name, ' ') != nullptr;
    if (quoted) OutRtfByte('"');
    WriteInstructionText(name, true);
    if (quoted) OutRtfByte('"');
    OutRtfString("}{\\fldrslt }}");
    return 0;
}

int ReferenceFieldStart(int, int) {
    WritePendingParagraph();
    char name[kNameBuffer];
    ReadRecordText(name, kReferenceChars, kNameBuffer, 1);
    CodeSkip();
    OutRtfString("{\\field{\\*\\fldinst ref ");
    WriteInstructionText(name, false);
    OutRtfString("}{\\fldrslt }}");
    return 0;
}

int CrossReferenceField(int, int) {
    const int kind = ParamHexRead();
    ParamDecRead();
    char text[kNameBuffer];
    ReadRecordText(text, kReferenceChars, kNameBuffer, 1);
    const std::string name = BookmarkName(text);
    if (kind == kPageReference) {
        WritePendingParagraph();
        OutRtfByte('{');
        WriteWord(kw::kField);
        OutRtfString("{\\*");
        WriteWord(kw::kFldinst);
        OutRtfString("pageref ");
        WriteBookmarkName(name);
        OutRtfString("}{");
        WriteWord(kw::kFldrslt);
        WriteResultDigits();
        OutRtfString("}}");
        return CodeSkip();
    }
    CodeSkip();
    if (kind == kBookmarkStart || kind == kBookmarkBoth) {
        WriteBookmark(kw::kBkmkstart, name);
        if (kind == kBookmarkBoth) WriteBookmark(kw::kBkmkend, name);
    } else {
        WriteBookmark(kw::kBkmkend, name);
    }
    return 0;
}

}  // namespace pvx
