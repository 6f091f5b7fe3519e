// Text parameters written by the Word 6 reader, each character escaped for the intermediate
// format where it has to be.
#include "pvx/codepage.h"
#include "pvx/records.h"
#include "pvx/run.h"
#include "pvx/stream.h"
#include "word6_shared.h"

namespace word6::reader {
namespace {

constexpr int kMacCharacterSet = 256;

// Zero until SetTablesCharacterSet is called. SourcePage takes every value but 256 as Windows
// text, so anything written before that call is escaped from the Windows page.
struct TextState {
    int chse_tables = 0;
};

TextState& Text() {
    static pvx::PerRun<TextState> state;
    return state.Get();
}

int SourcePage(bool symbol) {
    if (symbol) return pvx::kCodePageSymbol;
    return Text().chse_tables == kMacCharacterSet ? pvx::kCodePageMac : pvx::kCodePageWindows;
}

// One character: 32-127 as it is, CR and LF dropped (and tab when asked), every other byte
// through CharOut.
void Character(int c, int page, bool drop_tab) {
    if (c == '\r' || c == '\n' || (drop_tab && c == '\t')) return;
    if (c >= 32 && c <= 127) {
        pvx::OutByte(c);
        return;
    }
    pvx::CharOut(c, page);
}

}  // namespace

void SetTablesCharacterSet(int chse_tables) {
    Text().chse_tables = chse_tables;
}

void WriteIrText(const char* text) {
    // Bytes are compared as 0 to 255, so a stop of -1 matches none and the text runs to its NUL.
    WriteIrTextUntil(text, -1);
}

// The stop byte itself is not written, and the closing US follows even when the stop comes first.
void WriteIrTextUntil(const char* text, int stop) {
    const int page = SourcePage(false);
    for (const char* p = text; p != nullptr && *p != '\0'; ++p) {
        int c = static_cast<unsigned char>(*p);
        if (c == stop) break;
        Character(c, page, false);
    }
    pvx::OutByte(pvx::kUs);
}

void WriteIrTextCounted(const char* text, size_t length, bool symbol) {
    const int page = SourcePage(symbol);
    for (size_t i = 0; text != nullptr && i < length && text[i] != '\0'; ++i)
        Character(static_cast<unsigned char>(text[i]), page, false);
    pvx::OutByte(pvx::kUs);
}

void WriteIrTextKeepUs(const char* text) {
    const int page = SourcePage(false);
    for (const char* p = text; p != nullptr && *p != '\0'; ++p) {
        int c = static_cast<unsigned char>(*p);
        // Character would hand a US to CharOut as a byte below 32, so it is sent from here to end
        // a parameter.
        if (c == pvx::kUs)
            pvx::OutByte(c);
        else
            Character(c, page, false);
    }
    pvx::OutByte(pvx::kUs);
}

// The count alone ends the text; a NUL inside it goes through Character like other bytes. The
// result is the source length: 5 bytes with a tab among them still return 5.
int WriteIrPascalText(const uint8_t* text) {
    if (text == nullptr) return 0;
    const int page = SourcePage(false);
    for (int i = 1; i <= text[0]; ++i)
        Character(text[i], page, true);
    return text[0];
}

void UpperCaseAscii(char* text) {
    for (char* p = text; p != nullptr && *p != '\0'; ++p) {
        if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
    }
}

}  // namespace word6::reader
