/*
 * Turns characters, stored texts and small numeric records into bytes of the intermediate stream.
 * Record writers put their values between CodeBegin and CodeEnd, while text goes byte by byte
 * through ParamChar, which decides how a byte may appear. SetLineSpacing alone reads and changes
 * the reader's state; the other functions work from their arguments.
 */
#include "reader/text_out.h"

#include "pvx/catalogue.h"
#include "pvx/codepage.h"
#include "pvx/records.h"

namespace pvx::tarnly {

namespace {

constexpr int kBulletByte = 0x95;

}  // namespace

// The mask comes first, so a negative or oversized sum from a caller is reduced to a byte before
// the range test: 127 goes out bare, 128 through CharOut.
void ParamChar(int c) {
    c &= 0xFF;
    if (c >= 32 && c < 128)
        OutByte(c);
    else
        CharOut(c, kCodePageWindows);
}

void OutEscapedText(const std::string& text, bool line_mode) {
    const size_t n = text.size();
    auto at = [&](size_t i) { return i < n ? static_cast<unsigned char>(text[i]) : 0; };
    for (size_t i = 0; i < n;) {
        int c = at(i);
        if (c != '<' || i + 1 >= n) {
            ParamChar(c);
            ++i;
            continue;
        }
        int selector = at(i + 1);
        int value;
        size_t length;
        // With selector "*", "-" (45) gives 45 - 32 = 13, a CR. The length of 4 counts the closing
        // byte without checking it, so a text that ends before it still yields its character.
        if ((selector == '*' || selector == '/' || selector == '\\') && i + 2 < n) {
            int x = at(i + 2);
            value = selector == '*' ? x - 32 : selector == '/' ? x + 64 : x + 128;
            length = 4;
        } else if ((selector == ';' || selector == '[') && i + 2 < n && at(i + 2) == '>') {
            value = selector == ';' ? kGreaterThan : kOpenBracket;
            length = 3;
        } else {
            value = selector;  // "<<" and any other "<" followed by a byte
            length = 2;
        }
        i += length;
        value &= 0xFF;
        // These two tests see decoded escapes; a bare CR or LF has already gone out above.
        if (line_mode && value == '\r') continue;
        if (line_mode && value == '\n') value = ' ';
        ParamChar(value);
    }
    OutByte(kUs);
}

void DecRecord(int code, std::initializer_list<int> values) {
    CodeBegin(code);
    for (int v : values)
        ParamDecWord(v);
    CodeEnd();
}

void HexRecord(int code, std::initializer_list<int> values) {
    CodeBegin(code);
    for (int v : values)
        ParamHexByteUs(v);
    CodeEnd();
}

void WriteBullet() {
    CodeBegin(codes::CodePageCharacter);
    ParamDecWord(kCodePageWindows);
    ParamHexByteUs(kBulletByte);
    CodeEnd();
    OutByte('-');
}

void SetLineSpacing(TarnlyReader& r, int32_t spacing, bool forced) {
    // The record carries the old spacing as well as the new, so the state is updated after
    // writing. Going from 240 to 360 writes 240, 3, 360.
    if (spacing == r.state.line_spacing && !forced) return;
    CodeBegin(codes::LineSpacing);
    ParamDecWord(r.state.line_spacing);
    ParamDecWord(spacing / 120);
    ParamDecWord(spacing);
    CodeEnd();
    r.state.line_spacing = spacing;
}

}  // namespace pvx::tarnly
