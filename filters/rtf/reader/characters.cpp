#include "reader/characters.h"

#include "pvx/catalogue.h"
#include "pvx/char_widths.h"
#include "pvx/codepage.h"
#include "pvx/stream.h"
#include "reader/line_layout.h"
#include "reader/pending.h"
#include "reader/record_out.h"
#include "reader/tokenizer.h"
#include "shared/rtf_charset.h"
#include "shared/rtf_keywords.h"

namespace pvx::rtf {
namespace {

struct SpecialRow {
    int id;
    int windows;  // the byte in the Windows and PC sets
    int mac;      // the byte in the Macintosh set
};

constexpr SpecialRow kSpecials[] = {
    {kw::kLquote, 145, 212},    {kw::kRquote, 146, 213}, {kw::kLdblquote, 147, 210},
    {kw::kRdblquote, 148, 211}, {kw::kBullet, 149, 165}, {kw::kEndash, 150, 208},
    {kw::kEmdash, 151, 209},
};

// The byte of \'hh. A character that is no hexadecimal digit is given back and ends the
// escape: -1 when not even the first digit came, else the first digit's value alone.
int ReadEscapedByte() {
    int high = NextRtfByte();
    if (HexDigitValue(high) < 0) {
        if (high != -1) UnreadByte(high);
        return -1;
    }
    int low = NextRtfByte();
    if (HexDigitValue(low) < 0) {
        if (low != -1) UnreadByte(low);
        return HexDigitValue(high);
    }
    return HexDigitValue(high) * 16 + HexDigitValue(low);
}

void CheckLineFull(RtfReader& r, int c) {
    r.doc.line_width += CharWidth(c);
    if (r.doc.line_width > r.doc.line_width_limit && c != ' ') SoftLineBreak(r);
}

}  // namespace

void WriteCharsetByte(RtfReader& r, int byte, bool measure) {
    switch (r.charset) {
        case kRtfCharsetMac:
            CharOut(byte, kCodePageMac);
            CheckLineFull(r, 'x');
            return;
        case kRtfCharsetPc:
            break;
        default:
            CodeBegin(codes::CodePageCharacter);
            ParamDecWord(RtfCharsetCodePage(r.charset));
            ParamHexByteUs(byte);
            CodeEnd();
            break;
    }
    int c = CharToPc437(byte, r.charset);
    if (c >= 128) {
        HexByteRecord(codes::ExtendedCharacter, c);
    } else if (c < 32) {
        HexByteRecord(codes::ControlCharacter, c);
    } else {
        OutByte(c);
    }
    if (measure) CheckLineFull(r, c);
}

void WriteDocumentByte(RtfReader& r, bool from_escape, int byte) {
    FlushIfPending(r);
    if (from_escape) {
        byte = ReadEscapedByte();
        if (byte < 0) return;
    }
    if (r.chars.line_draw && byte >= 176 && byte <= 223) {
        HexByteRecord(codes::ExtendedCharacter, byte);
        return;
    }
    WriteCharsetByte(r, byte, true);
}

void WriteEscapedText(RtfReader& r, const char* text) {
    for (const char* p = text; *p != '\0'; ++p) {
        int c = static_cast<unsigned char>(*p);
        if (c == '\\' && p[1] == '\'' && HexDigitValue(p[2]) >= 0 && HexDigitValue(p[3]) >= 0) {
            c = HexDigitValue(p[2]) * 16 + HexDigitValue(p[3]);
            p += 3;
        } else if (c >= 32 && c < 127) {
            OutByte(c);
            continue;
        }
        WriteCharsetByte(r, c, false);
    }
}

void WriteTextBytes(RtfReader& r, std::string_view text) {
    for (char ch : text) {
        int c = static_cast<unsigned char>(ch);
        if (c >= 32 && c < 127)
            OutByte(c);
        else
            WriteCharsetByte(r, c, false);
    }
}

int SetCharacterSet(RtfReader& r, int id, int) {
    SkipRtfDelimiter();
    RtfKeyboardCodePage();
    switch (id) {
        case kw::kPc:
            r.charset = kRtfCharsetPc;
            break;
        case kw::kPca:
            r.charset = kRtfCharsetPcMultilingual;
            break;
        case kw::kMac:
            r.charset = kRtfCharsetMac;
            break;
        default:
            r.charset = kRtfCharsetWindows;
            break;
    }
    return 0;
}

int SpecialCharacter(RtfReader& r, int id, int) {
    SkipRtfDelimiter();
    for (const SpecialRow& row : kSpecials) {
        if (row.id != id) continue;
        WriteDocumentByte(r, false, r.charset == kRtfCharsetMac ? row.mac : row.windows);
        break;
    }
    return 0;
}

}  // namespace pvx::rtf
