// Tab stops in the intermediate format.
//
// Two records carry them. TabStopTable is a fixed-size description for fixed-pitch targets:
// a bitmap of stop columns 0-255, the kinds of the first 40 stops two to a byte, optionally
// their leaders, and in twips mode the exact positions. TabStopScale is a ruler with any
// number of stops at their exact positions, their kind letters and leaders. "From" sides fill
// the shared TabTable and emit; "to" sides read the records back into it.
#pragma once

#include <cstdint>

namespace pvx {

inline constexpr int kTabStopsMax = 256;

struct TabTable {
    int32_t count = 0;                     // 0-256
    int32_t positions[kTabStopsMax] = {};  // ascending
    // 'L' left, 'C' centre, 'R' right, 'D' decimal, 'V' vertical bar; readers of TabStopTable
    // write 'N' for a left stop they have no kind for.
    char kinds[kTabStopsMax] = {};
    uint8_t leaders[kTabStopsMax] = {};  // 0: none
    // 1: positions are twips and the exact list is written and expected; 0: character
    // columns. Each format side sets it before it emits or reads.
    int twips = 0;
};

// The filter's shared table.
TabTable& Tabs();

// Writes a character of the ruler's leader group; OutByte fits.
using CharWriterFn = int (*)(int byte);
// Reads one leader character parameter: 0 for none, -1 when the parameter is missing.
using LeaderReaderFn = int (*)();

// TabStopTable from Tabs(), every position moved by offset. Returns 0.
int EmitTabStops(int32_t offset);
// TabStopScale from the arrays (kinds and leaders may be null; leaders go through writer when
// one is given). The count; 0 and nothing written when positions is null.
int EmitRuler(int kind, int count, const int32_t* positions, const char* kinds,
              const uint8_t* leaders, CharWriterFn writer);
// The index of the first of length bytes that differs from value, or -1.
int FindNotChar(const void* bytes, int value, int length);

// For a "to" side that has just read ESC, GS and a tab code (TabKindList, TabStopTableAlt or
// TabStopTable): reads that record and every tab record directly behind it into Tabs().
// Returns 0.
int ReadTabStopCodes(int code);
int ParseTabStopCode(int code);  // TabStopTableAlt or TabStopTable, its code already read
int ParseTabKindCode();          // TabKindList, its code already read

// Reads a TabStopScale whose code has been read, and a TabStopTable directly behind it, which
// the ruler supersedes. At most capacity stops are stored, whatever count the record gives;
// kinds and leaders may be null, reader null for ReadCharParamText. Returns the number of
// stops stored (also put into *count); nothing is read when positions is null.
int ReadRulerCode(int* kind, int* count, int32_t* positions, char* kinds, uint8_t* leaders,
                  LeaderReaderFn reader, int capacity);

}  // namespace pvx
