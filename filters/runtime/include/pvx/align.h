// Line breaks made after the fact, for "from" sides that lay out text in character columns.
//
// When a line is full its text has already gone into the output. The break is made by taking
// the written bytes back (OutUnbyte) to the last word boundary, writing the break records
// there and the taken-back bytes again behind them. A centred or right-aligned line is closed
// before the break and opened again on the new line, and the start column of the alignment
// record that opened it is recomputed from the width of its text. Columns are tenths of an
// inch: (twips + 72) / 144.
#pragma once

namespace pvx {

// Break types: besides the soft line end, 1 adds SoftPageBreak, 2 SoftColumnBreak.
inline constexpr int kBreakPage = 1;
inline constexpr int kBreakColumn = 2;
// Alignment kinds of the line being broken.
inline constexpr int kAlignNone = 0;
inline constexpr int kAlignCentre = 1;
inline constexpr int kAlignRight = 2;
inline constexpr int kAlignRightClose = 3;  // closed without recomputing or reopening

// The number of characters that moved to the new line, for the caller's column count.
int AlignTabInsert(int type, int kind, int left, int right);
// As AlignTabInsert, the SoftReturn always marked as taking the place of no blank.
int AlignTabInsertFlagged(int type, int kind, int left, int right);
// no_blank: the initial mark of the SoftReturn (1: the break consumed no blank).
int AlignTabInsertCore(int type, int kind, int left, int right, int no_blank);
// Rewrites the start column of the CenterBegin or FlushRightBegin that opened the line still
// in the output, from the width of the text written behind it. Returns 0.
int AlignTabPosition(int left, int right);

}  // namespace pvx
