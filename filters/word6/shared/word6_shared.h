// The small routines both Word 6 filters are built with: memory the run cannot do without,
// tab stops between the runtime's shared TabTable and a paragraph record's tab list, the
// redirection of the byte streams into byte queues, and intermediate text parameters read
// (the writer) and written (the reader) with their character escapes; for the reader also the
// read-back of parameters from a byte queue it holds output in.
//
// Run-wide state (the redirection stacks, the reader's source code page) starts afresh with
// every run.
#pragma once

#include <cstddef>
#include <cstdint>

namespace word6 {

inline constexpr int kRedirectDepth = 20;
inline constexpr int kMaxTabs = 50;

// n / d rounded to the nearest whole number, halves away from zero (d not 0). A picture's
// scale (thousandths of its goal size) and its shown size pass each other this way, so that
// a size read and written again keeps its twips rather than losing one each time.
inline constexpr int64_t DivideRounded(int64_t n, int64_t d) {
    const int64_t half = (d < 0 ? -d : d) / 2;
    return ((n < 0) == (d < 0) ? n + (d < 0 ? -half : half) : n - (d < 0 ? -half : half)) / d;
}

// Word 6 tab alignments and leaders.
inline constexpr uint8_t kTabLeft = 0, kTabCentre = 1, kTabRight = 2, kTabDecimal = 3;
inline constexpr uint8_t kLeaderNone = 0, kLeaderDots = 1, kLeaderHyphens = 2, kLeaderUnderline = 3,
                         kLeaderHeavy = 4;

// The tab list of a paragraph-properties record, with the three flags that say the record
// gives its count, its positions and its descriptors.
struct TabList {
    int32_t count = 0;  // 0 to 50
    uint8_t count_given = 0;
    int32_t positions[kMaxTabs] = {};  // twips
    uint8_t positions_given = 0;
    struct Descriptor {
        uint8_t alignment = 0;
        uint8_t leader = 0;
    } descriptors[kMaxTabs] = {};
    uint8_t descriptors_given = 0;
};

// --- Both filters ----------------------------------------------------------------------------

// How the run ends when memory runs out: ExitConverter unless the filter names its own exit
// (the writer's closes its caches first). The routine must not return.
using FatalExitFn = void (*)(int code);
void SetAllocFailureExit(FatalExitFn exit);
// A zero-filled block from run memory; when there is none the run ends with 8. Never null.
void* AllocOrFail(size_t size);
// Frees a block from AllocOrFail; null is ignored.
void FreeBlock(void* block);

// Subtracts a section's left margin (twips) from every position of the shared TabTable.
void SubtractMarginFromTabs(int32_t left_margin);
// 1 when the two tab lists differ in their count or in a stop's position, alignment or leader
// below the count; else 0.
int TabListsDiffer(const TabList& a, const TabList& b);
// The number of bytes from q up to p (p not below q).
size_t BytesBetween(const void* p, const void* q);

// --- The reader (PVX49F) ---------------------------------------------------------------------
namespace reader {

// Output into a byte queue: up to 20 nest; the first switches the run's output to the queues,
// the last pop back to the file. A push beyond 20 is ignored and so is its pop; a pop with
// nothing pushed does nothing. The queues stay the caller's.
void PushOutputTarget(int queue);
void PopOutputTarget();

void AddMarginToTabs(int32_t left_margin);
// Copies the shared TabTable into the tab list (at most 50 stops, bar stops left out).
void TabsToPapKeepDefaults(TabList& tabs);

// The character set of the document's tables (chseTables): 256 means Macintosh text, which
// the text writers below then escape as code page 9999 rather than 819.
void SetTablesCharacterSet(int chse_tables);

// Text parameters: bytes 32-127 as they are, CR and LF dropped, every other byte as a
// character of the document's code page (CharOut). Each ends with US unless it says not.
void WriteIrText(const char* text);  // null: an empty parameter
void WriteIrTextUntil(const char* text, int stop);
// At most length bytes, ending early at a NUL; symbol: escaped as code page 9998.
void WriteIrTextCounted(const char* text, size_t length, bool symbol);
// A US inside the text is written as it is, so one text can carry several parameters.
void WriteIrTextKeepUs(const char* text);
// text[0] is the length of the text behind it; tabs are dropped too; no US. The length byte.
int WriteIrPascalText(const uint8_t* text);
void UpperCaseAscii(char* text);

// Reading parameters back from a byte queue, or from the run's input when source is -1.
inline constexpr int kRunInput = -1;
// The next decimal parameter: digits accumulate, other bytes are passed over; US (consumed),
// RS (given back) or the end of the source ends it. -1 when no digit came.
int32_t ReadDecimalFrom(int source);
// The same in hexadecimal, but a US ends it with the value so far even without a digit.
int32_t ReadHexFrom(int source);
// Consumes the rest of the current record, nested records whole, its RS included. 0.
int SkipRecordFrom(int source);

}  // namespace reader

// --- The writer (PVX49T) ---------------------------------------------------------------------
namespace writer {

// Input from a byte queue, as PushOutputTarget does for output: InByte, UnreadByte and every
// parameter reader take the innermost queue's bytes.
void PushInputSource(int queue);
void PopInputSource();

// Copies the shared TabTable into the tab list after dropping its trailing default stops
// (left stops without a leader at multiples of default_tab_width, 1 when it is 0).
void TabsToPap(TabList& tabs, int32_t default_tab_width);

// The code page the texts below are read into: 9999 for the Macintosh variant ("/V0M"),
// else 819.
int TextCodePage();
// One text parameter into buffer: at most size - 1 characters and a NUL; the rest of the
// parameter up to its US is read and dropped; RS ends it and stays unread. Character escapes
// come out in TextCodePage(); other nested records are skipped. Nothing is read for a null
// buffer.
void ReadIrText(char* buffer, int size);
// The same without a terminator, at most size characters; a character of the Symbol font or
// of the target code page is kept as stored. The number stored.
int ReadIrTextBytes(char* buffer, int size);
// Reads and drops the rest of a text parameter.
void DropIrText();
// Pushes value back onto the input as a decimal parameter (its digits, then US), so that the
// next ParamDecRead reads it.
void UnreadDecimalParam(uint32_t value);

}  // namespace writer

}  // namespace word6
